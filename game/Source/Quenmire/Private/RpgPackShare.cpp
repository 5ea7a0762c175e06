/*
 * Holds both ends of sharing a pack over HTTP. On the host, StartServingPack builds one
 * FRpgPackShareState, with the file list and the manifest text, and binds a route for the manifest
 * and one for single files. On the joining side, FRpgPackDownload fetches the manifest, keeps
 * local files that already match, deletes unlisted ones and gets the rest one at a time until
 * Finish reports the outcome. The two ends agree on a file by its index in the manifest and on its
 * content by size and MD5. A download must be owned by a std::shared_ptr before Start is called.
 */
#include "RpgPackShare.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HAL/FileManager.h"
#include "HttpModule.h"
#include "HttpServerModule.h"
#include "HttpServerResponse.h"
#include "IHttpRouter.h"
#include "Misc/FileHelper.h"
#include "Misc/MD5.h"
#include "Misc/Paths.h"
#include "Quenmire.h"
#include "RpgPackManifest.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

#include <chrono>
#include <limits>
#include <optional>

namespace
{
constexpr double BytesPerMegabyte = 1048576.0;

FString Md5Of(const TArray<uint8>& Bytes)
{
	return FMD5::HashBytes(Bytes.GetData(), static_cast<uint64>(Bytes.Num()));
}

TArray<FString> PathPieces(const FString& Path)
{
	TArray<FString> Pieces;
	Path.ParseIntoArray(Pieces, "/", true);
	return Pieces;
}

// Folder joined with a relative pack path, piece by piece through the checked join, so that the result
// can only lie inside Folder.
bool JoinPackPath(const FString& Folder, const FString& RelativePath, FString& OutPath)
{
	// Stays empty on failure, so a caller can't pick up a half-joined path.
	OutPath.Empty();
	const TArray<FString> Pieces = PathPieces(RelativePath);
	if (Pieces.IsEmpty())
	{
		return false;
	}
	FString Joined = Folder;
	for (const FString& Piece : Pieces)
	{
		FString Next;
		if (!FPaths::CombineChecked(Joined, {Piece}, Next))
		{
			return false;
		}
		Joined = Next;
	}
	OutPath = Joined;
	return true;
}

// Brings paths into one form so they can be compared as text: absolute, forward slashes, no slash
// at the end. A lone "/" is kept.
FString MakeAbsoluteNormalised(const FString& Path)
{
	FString Full = FPaths::ConvertRelativePathToFull(Path).Replace("\\", "/");
	while (Full.Len() > 1 && Full.EndsWith("/"))
	{
		Full = Full.LeftChop(1);
	}
	return Full;
}

int64 SaturatingAdd(int64 A, int64 B)
{
	int64 Sum = 0;
	if (__builtin_add_overflow(A, B, &Sum))
	{
		// Adding a positive number can only overflow upward and a negative one only downward, so
		// the sign of B picks the limit.
		return B > 0 ? std::numeric_limits<int64>::max() : std::numeric_limits<int64>::min();
	}
	return Sum;
}

TUniquePtr<FHttpServerResponse> NoSuchFile()
{
	TUniquePtr<FHttpServerResponse> Response = FHttpServerResponse::Create(FString("No such file"), FString("text/plain"));
	Response->Code = EHttpServerResponseCodes::NotFound;
	return Response;
}

// The file a "/pack/file?i=" names: only digits (as the client writes it) naming a listed file; -1 for
// anything else.
int32 FileIndexFrom(const FString* Text, int32 Count)
{
	// Eight digits at most: 99999999 fits an int32, so the sum below can't overflow.
	if (!Text || Text->IsEmpty() || Text->Len() > 8)
	{
		return -1;
	}
	int32 N = 0;
	for (const char C : Text->View())
	{
		if (C < '0' || C > '9')
		{
			return -1;
		}
		// "12" is read as 1 and then 1 * 10 + 2 = 12.
		N = N * 10 + (C - '0');
	}
	return N < Count ? N : -1;
}

// Empty until StartServingPack has run once; then it holds that first result for the rest of the
// process.
std::optional<bool> GServingResult;
} // namespace

// Returns paths relative to Folder, limited to those IsSafePackPath accepts. The host uses it to
// build the manifest and the joining side to find leftover files, so both see a folder by the same
// rules.
TArray<FString> ListPackFiles(const FString& Folder)
{
	TArray<FString> Result;
	// The slash at the end matters: without it "/packs/ab/x" would count as lying inside
	// "/packs/a".
	const FString Base = MakeAbsoluteNormalised(Folder) + "/";
	TArray<FString> Found;
	IFileManager::Get().FindFilesRecursive(Found, *Folder, "*", true, false);
	for (const FString& File : Found)
	{
		// Only the folder's own files are shared: a link could point anywhere on the machine.
		// A backslash in a name would read as a separator below.
		if (!IFileManager::Get().IsRegularFile(*File) || File.RightChop(Folder.Len()).Contains("\\"))
		{
			continue;
		}
		const FString Full = MakeAbsoluteNormalised(File);
		if (!Full.StartsWith(Base, ESearchCase::CaseSensitive))
		{
			continue;
		}
		const FString Relative = Full.RightChop(Base.Len());
		if (IsSafePackPath(Relative))
		{
			Result.Add(Relative);
		}
	}
	// The search may return files in any order. Sorting gives the manifest a steady one.
	Result.StableSort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; });
	return Result;
}

// Everything but letters, digits and hyphens becomes an underscore, so the id forms a single
// folder name and can't add separators or dots: "My Pack!" becomes "My_Pack_".
FString DownloadedPackFolder(FName PackId)
{
	FString Name = PackId.ToString();
	for (int32 i = 0; i < Name.Len(); ++i)
	{
		if (!FChar::IsAlnum(Name[i]) && Name[i] != '-')
		{
			Name[i] = '_';
		}
	}
	if (Name.IsEmpty())
	{
		Name = "pack";
	}
	return FPaths::ConvertRelativePathToFull(FPaths::Combine(FPaths::ProjectDir(), "Packs", "Downloaded", Name));
}

// Reads each file whole to hash it, so the time grows with the size of the pack. Files that can't
// be read are left out of the manifest.
TSharedRef<FRpgPackShareState> FRpgPackShareState::Make(const FString& PackDirectory, const FRpgPack& Pack, int64& OutTotalBytes)
{
	TSharedRef<FRpgPackShareState> State = MakeShared<FRpgPackShareState>();
	State->PackDirectory = FPaths::ConvertRelativePathToFull(PackDirectory);
	OutTotalBytes = 0;
	TArray<TSharedPtr<FJsonValue>> Entries;
	for (const FString& Path : ListPackFiles(State->PackDirectory))
	{
		FString Local;
		TArray<uint8> Bytes;
		if (!JoinPackPath(State->PackDirectory, Path, Local) || !FFileHelper::LoadFileToArray(Bytes, Local))
		{
			continue;
		}
		TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
		// The index is the position the path gets in Files a few lines below. A skipped file uses
		// up no number, so the manifest and HandleFileRequest always agree.
		Entry->SetNumberField("i", static_cast<double>(State->Files.Num()));
		Entry->SetStringField("path", Path);
		Entry->SetNumberField("size", static_cast<double>(Bytes.Num()));
		Entry->SetStringField("md5", Md5Of(Bytes));
		Entries.Add(MakeShared<FJsonValueObject>(Entry));
		State->Files.Add(Path);
		OutTotalBytes += Bytes.Num();
	}
	TSharedPtr<FJsonObject> Manifest = MakeShared<FJsonObject>();
	Manifest->SetStringField("pack_id", Pack.Manifest.PackId.ToString());
	Manifest->SetArrayField("files", Entries);
	State->ManifestText = FJsonSerializer::ToPrettyString(Manifest);
	return State;
}

// Each handler captures the shared reference, so the state lives as long as either route does.
bool FRpgPackShareState::BindRoutes(const TSharedRef<FRpgPackShareState>& State, IHttpRouter& Router)
{
	const FHttpRouteHandle Manifest = Router.BindRoute(FHttpPath("/pack/manifest"), EHttpServerRequestVerbs::VERB_GET,
		[State](const FHttpServerRequest& Request, const FHttpResultCallback& OnDone) { return State->HandleManifestRequest(Request, OnDone); });
	const FHttpRouteHandle File = Router.BindRoute(FHttpPath("/pack/file"), EHttpServerRequestVerbs::VERB_GET,
		[State](const FHttpServerRequest& Request, const FHttpResultCallback& OnDone) { return State->HandleFileRequest(Request, OnDone); });
	return Manifest.IsValid() && File.IsValid();
}

bool FRpgPackShareState::HandleManifestRequest(const FHttpServerRequest& Request, const FHttpResultCallback& OnDone) const
{
	OnDone(FHttpServerResponse::Create(ManifestText, FString("application/json")));
	return true;
}

bool FRpgPackShareState::HandleFileRequest(const FHttpServerRequest& Request, const FHttpResultCallback& OnDone) const
{
	// A missing, malformed or unlisted index gives -1 and ends in the 404 answer below.
	const int32 N = FileIndexFrom(Request.QueryParams.Find(FString("i")), Files.Num());
	// Opened again for every request, and only while every piece of its path is still a plain folder or
	// file of the pack; sent from disk in pieces.
	if (TUniquePtr<FHttpServerResponse> Response = N >= 0 ? FHttpServerResponse::CreateFromFile(PackDirectory, Files[N], FString("application/octet-stream")) : nullptr)
	{
		OnDone(std::move(Response));
		return true;
	}
	OnDone(NoSuchFile());
	return true;
}

// Does its work once per process. Later calls return the first result, even a failure, whatever
// folder or port they pass.
bool StartServingPack(const FString& PackDirectory, const FRpgPack& Pack, int32 Port)
{
	if (GServingResult.has_value())
	{
		return *GServingResult;
	}
	const auto Started = std::chrono::steady_clock::now();
	int64 TotalBytes = 0;
	const TSharedRef<FRpgPackShareState> State = FRpgPackShareState::Make(PackDirectory, Pack, TotalBytes);

	// A port outside 1 to 65535 gives no router and ends in the same warning as a port that is
	// taken.
	TSharedPtr<IHttpRouter> Router = Port > 0 && Port <= 65535 ? FHttpServerModule::Get().GetHttpRouter(static_cast<uint32>(Port), false) : nullptr;
	if (!Router || !FRpgPackShareState::BindRoutes(State, *Router))
	{
		UE_LOG(LogQuenmire, Warning, "Couldn't serve the pack on TCP port %d (is another program using it?). Joining players need their own copy.", Port);
		GServingResult = false;
		return false;
	}
	// Started after the routes are bound, so the first request already finds them.
	FHttpServerModule::Get().StartAllListeners();

	const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count();
	UE_LOG(LogQuenmire, Log, "Serving the pack to joining players on TCP port %d: %d files, %.1f MB (listed in %.1f s)", Port, State->Files.Num(), static_cast<double>(TotalBytes) / BytesPerMegabyte, Seconds);
	GServingResult = true;
	return true;
}

namespace
{
// What Linux file systems take: a name of up to 255 bytes in a path of up to 4095.
bool IsNameTooLong(const FString& LocalPath)
{
	if (LocalPath.Len() > 4095)
	{
		return true;
	}
	TArray<FString> Names;
	LocalPath.ParseIntoArray(Names, "/", true);
	return Names.ContainsByPredicate([](const FString& Name) { return Name.Len() > 255; });
}

// ReadPackManifest accepts entries up to MaxPackFileBytes and NextFile asks for that many bytes,
// so a higher limit would admit files no request could bring.
static_assert(MaxPackFileBytes <= FHttpModule::MaxResponseBytes, "a pack file must fit in one HTTP answer");
} // namespace

FRpgPackDownload::FRpgPackDownload(const FString& InHost, int32 InPort, FName InPackId, const FString& InPackTitle, FRpgPackDownloadComplete InOnComplete)
	: Host(InHost)
	, Port(InPort)
	, PackId(InPackId)
	, PackTitle(InPackTitle)
	, Folder(DownloadedPackFolder(InPackId))
	, OnComplete(std::move(InOnComplete))
{
}

// The handler is unbound before the request is cancelled, so cancelling can't report a completion
// for a download that is going away.
FRpgPackDownload::~FRpgPackDownload()
{
	if (Request.IsValid())
	{
		Request->OnProcessRequestComplete().Unbind();
		if (Request->GetStatus() == EHttpRequestStatus::Processing)
		{
			Request->CancelRequest();
		}
	}
}

// Begins the chain: manifest, then each queued file, then Finish. Every later step runs from the
// completion of a request.
void FRpgPackDownload::Start()
{
	UE_LOG(LogQuenmire, Log, "Asking %s for its pack %s", *Host, *PackId.ToString());
	SendRequest(FString("/pack/manifest"), &FRpgPackDownload::OnManifestResponse, 30.0f, FHttpModule::MaxResponseBytes);
}

// One request is in flight at a time. Request keeps it so the destructor can cancel it and
// OnFileResponse can ask why it failed.
void FRpgPackDownload::SendRequest(const FString& Path, FResponseHandler Handler, float TimeoutSeconds, int64 MaxBodyBytes)
{
	// Without an owner the completion could never find this download, and the player would wait forever.
	check(!weak_from_this().expired());
	// An IPv6 address needs brackets in a URL, or its colons would run into the port: "::1"
	// becomes "[::1]".
	const FString HostPart = Host.Contains(":") ? FString("[") + Host + "]" : Host;
	TSharedRef<IHttpRequest> NewRequest = FHttpModule::Get().CreateRequest();
	NewRequest->SetURL(FString::Printf("http://%s:%d%s", *HostPart, Port, *Path));
	NewRequest->SetVerb(FString("GET"));
	NewRequest->SetTimeout(TimeoutSeconds);
	NewRequest->SetMaxResponseBytes(MaxBodyBytes);
	// Weak because the download already holds the request. A shared pointer in the handler would
	// close the circle and keep both alive.
	std::weak_ptr<FRpgPackDownload> Weak = weak_from_this();
	NewRequest->OnProcessRequestComplete().BindLambda([Weak, Handler](FHttpRequestPtr, FHttpResponsePtr Response, bool bConnected) {
		// Held for the whole step, so the owner may let go of the download from inside OnComplete.
		if (const std::shared_ptr<FRpgPackDownload> Self = Weak.lock())
		{
			(Self.get()->*Handler)(Response, bConnected);
		}
	});
	Request = NewRequest.ToSharedPtr();
	NewRequest->ProcessRequest();
}

// Plans the whole download before the first file is fetched. Each failure returns before the
// clean-up, so a bad manifest deletes nothing.
void FRpgPackDownload::OnManifestResponse(FHttpResponsePtr Response, bool bConnected)
{
	if (!bConnected || !Response.IsValid() || Response->GetResponseCode() != 200)
	{
		Finish(false, FString::Printf("Couldn't download the host's pack from %s (TCP port %d).\nThe host may need to forward TCP %d on their router as well as UDP %d, or copy the pack to this PC.", *Host, Port, Port, Port));
		return;
	}
	FRpgPackManifest Manifest;
	FString Failure;
	if (!ReadPackManifest(Response->GetContentAsString(), PackId, Manifest, Failure))
	{
		Finish(false, Failure);
		return;
	}
	for (const FString& OddPath : Manifest.OddPaths)
	{
		UE_LOG(LogQuenmire, Warning, "Skipping a pack file with an odd name: %s", *OddPath);
	}

	TSet<FString> Listed;
	for (FRpgPackFileEntry& Entry : Manifest.Files)
	{
		FString Local;
		if (!JoinPackPath(Folder, Entry.Path, Local))
		{
			UE_LOG(LogQuenmire, Warning, "Skipping a pack file with an odd name: %s", *Entry.Path);
			continue;
		}
		// Checked now rather than when the write fails, which would only say the disk may be full.
		if (IsNameTooLong(Local))
		{
			Finish(false, FString::Printf("Couldn't save %s (the name is too long)", *Local));
			return;
		}
		// Must come before the move into Queue, which takes the path away. Files that are kept are
		// added too, or the clean-up below would delete them.
		Listed.Add(Entry.Path);

		TArray<uint8> Bytes;
		// The size is compared first because it is cheap; only a file of the right size is read
		// and hashed. After a broken-off download, the files already saved pass here and are not
		// fetched again.
		const bool bKeep = IFileManager::Get().IsRegularFile(*Local) && IFileManager::Get().FileSize(*Local) == Entry.Size
			&& FFileHelper::LoadFileToArray(Bytes, Local) && Md5Of(Bytes).Equals(Entry.Md5, ESearchCase::IgnoreCase);
		if (!bKeep)
		{
			BytesTotal = SaturatingAdd(BytesTotal, Entry.Size);
			Queue.Add(std::move(Entry));
		}
	}

	// Files the host no longer lists are removed, so they don't get mixed into the pack that is
	// loaded from this folder.
	for (const FString& Existing : ListPackFiles(Folder))
	{
		if (Listed.Contains(Existing))
		{
			continue;
		}
		FString Local;
		if (JoinPackPath(Folder, Existing, Local) && IFileManager::Get().IsRegularFile(*Local))
		{
			IFileManager::Get().Delete(*Local, false, true);
		}
	}

	// Switches DescribeProgress to its file counts, so it is set only once Queue and BytesTotal
	// are complete.
	bManifestDone = true;
	UE_LOG(LogQuenmire, Log, "Host's pack: %d files, %d to download (%.1f MB) into %s", Manifest.NumListed, Queue.Num(), static_cast<double>(BytesTotal) / BytesPerMegabyte, *Folder);
	NextFile();
}

void FRpgPackDownload::NextFile()
{
	// Cursor past the end means all is done. An empty queue, with every file already here,
	// succeeds at once.
	if (!Queue.IsValidIndex(Cursor))
	{
		Finish(true, Folder);
		return;
	}
	// A body is never taken in past the size the manifest declares.
	SendRequest(FString::Printf("/pack/file?i=%d", Queue[Cursor].Index), &FRpgPackDownload::OnFileResponse, 900.0f, Queue[Cursor].Size);
}

// Checks one file, saves it and moves on. Any failure ends the download, but files saved earlier
// stay for the next attempt.
void FRpgPackDownload::OnFileResponse(FHttpResponsePtr Response, bool bConnected)
{
	if (!Queue.IsValidIndex(Cursor))
	{
		return;
	}
	const FRpgPackFileEntry Entry = Queue[Cursor];
	// Tested before the general connection failure, because a body cut off for its size also
	// arrives as not connected and would be reported as a broken download.
	if (!bConnected && Request.IsValid() && Request->WasResponseTooLarge())
	{
		Finish(false, FString::Printf("%s from the host's pack arrived damaged. Join again to try again.", *Entry.Path));
		return;
	}
	if (!bConnected || !Response.IsValid() || Response->GetResponseCode() != 200)
	{
		Finish(false, FString::Printf("Downloading the host's pack stopped at %s. Join again to carry on.", *Entry.Path));
		return;
	}
	const TArray<uint8>& Body = Response->GetContent();
	// A body longer than the manifest says is refused like any other damage, before anything is written.
	if (static_cast<int64>(Body.Num()) != Entry.Size || !Md5Of(Body).Equals(Entry.Md5, ESearchCase::IgnoreCase))
	{
		Finish(false, FString::Printf("%s from the host's pack arrived damaged. Join again to try again.", *Entry.Path));
		return;
	}
	FString Local;
	if (!JoinPackPath(Folder, Entry.Path, Local))
	{
		Finish(false, FString::Printf("Couldn't save %s (is the disk full?)", *(Folder / Entry.Path)));
		return;
	}
	// A path such as "a/b/c.png" needs its folders before the file can be written.
	IFileManager::Get().MakeDirectory(*FPaths::GetPath(Local), true);
	if (!FFileHelper::SaveArrayToFile(Body, Local))
	{
		Finish(false, FString::Printf("Couldn't save %s (is the disk full?)", *Local));
		return;
	}
	// Counted only once the file is on disk, so the progress text covers finished files.
	BytesDone = SaturatingAdd(BytesDone, Entry.Size);
	++Cursor;
	NextFile();
}

// Reports at most once; later calls do nothing. Text is the pack's folder on success and a message
// for the player on failure.
void FRpgPackDownload::Finish(bool bSuccess, FString Text)
{
	if (bFinished)
	{
		return;
	}
	bFinished = true;
	if (!bSuccess)
	{
		UE_LOG(LogQuenmire, Warning, "%s", *Text);
	}
	if (OnComplete)
	{
		// Called through a copy, so the function lasts until it returns even if the callback leads
		// to OnComplete being cleared.
		const FRpgPackDownloadComplete Callback = OnComplete;
		Callback(bSuccess, Text);
	}
}

FString FRpgPackDownload::DescribeProgress() const
{
	const FString Name = PackTitle.IsEmpty() ? PackId.ToString() : PackTitle;
	if (!bManifestDone)
	{
		return FString::Printf("This PC doesn't have the host's pack \"%s\" yet.\nAsking the host for it...", *Name);
	}
	// Cursor counts from zero, so the first of three files shows "File 1 of 3". After the last one
	// Cursor is 3, and the minimum keeps the text from saying "File 4 of 3". Files that were kept
	// are in neither the count nor the megabytes.
	return FString::Printf("Downloading the host's pack \"%s\"\nFile %d of %d, %.1f of %.1f MB\nYou join as soon as it is done.", *Name, FMath::Min(Cursor + 1, Queue.Num()), Queue.Num(),
		static_cast<double>(BytesDone) / BytesPerMegabyte, static_cast<double>(BytesTotal) / BytesPerMegabyte);
}
