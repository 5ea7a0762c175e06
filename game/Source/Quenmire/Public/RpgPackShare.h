#pragma once

#include "CoreMinimal.h"
#include "HttpResultCallback.h"
#include "HttpServerRequest.h"
#include "Interfaces/IHttpRequest.h"
#include "Interfaces/IHttpResponse.h"
#include "RpgPackTypes.h"
#include "Templates/SharedPointer.h"

#include <functional>
#include <memory>

class IHttpRouter;

// A host serves its pack folder over HTTP on its game port number (TCP), so that a joining client whose
// pack differs can fetch it:
//   GET /pack/manifest      -> {"pack_id": ..., "files": [{"i", "path", "size", "md5"}, ...]}
//   GET /pack/file?i=<N>    -> the whole file N (N in decimal digits only), or 404 "No such file"

// Binds the two routes on Port and starts listening. Only the first call of the process does anything;
// every later call answers its result (a failure is not retried).
bool StartServingPack(const FString& PackDirectory, const FRpgPack& Pack, int32 Port);

// Relative "/"-separated paths of the regular files under Folder (symbolic links are left out and
// folders behind them are not entered) that pass IsSafePackPath, sorted ignoring case.
TArray<FString> ListPackFiles(const FString& Folder);
// False for a path that could leave the pack folder or names what a pack never shares: no piece, a ".."
// or "_run" piece, a piece starting with ".", a ":" or "\", a leading "/", or a control character.
bool IsSafePackPath(const FString& Path);

// <project>/Packs/Downloaded/<the id with everything but letters, digits and "-" made "_">, absolute.
FString DownloadedPackFolder(FName PackId);

// The host's listing, made once and never changed afterwards; the route handlers share it.
struct FRpgPackShareState
{
	FString PackDirectory;
	TArray<FString> Files;
	FString ManifestText;

	// Lists and fingerprints the folder; OutTotalBytes is the size of everything listed.
	static TSharedRef<FRpgPackShareState> Make(const FString& PackDirectory, const FRpgPack& Pack, int64& OutTotalBytes);
	// Binds "/pack/manifest" and "/pack/file" for GET, each handler holding the state. False when a route
	// could not be bound.
	static bool BindRoutes(const TSharedRef<FRpgPackShareState>& State, IHttpRouter& Router);

	bool HandleManifestRequest(const FHttpServerRequest& Request, const FHttpResultCallback& OnDone) const;
	bool HandleFileRequest(const FHttpServerRequest& Request, const FHttpResultCallback& OnDone) const;
};

struct FRpgPackFileEntry
{
	int32 Index = 0;
	FString Path;
	int64 Size = 0;
	FString Md5;
};

using FRpgPackDownloadComplete = std::function<void(bool bSuccess, const FString& Text)>;

// A client's download of the host's pack into DownloadedPackFolder(PackId): the manifest, then the files
// that are missing or differ, one at a time. Make it with MakeShared: completions reach it through a weak
// reference, so a download that is gone is never called, and destroying it cancels the request in flight.
class FRpgPackDownload : public std::enable_shared_from_this<FRpgPackDownload>
{
public:
	FRpgPackDownload(const FString& InHost, int32 InPort, FName InPackId, const FString& InPackTitle, FRpgPackDownloadComplete InOnComplete = {});
	~FRpgPackDownload();
	FRpgPackDownload(const FRpgPackDownload&) = delete;
	FRpgPackDownload& operator=(const FRpgPackDownload&) = delete;

	void Start();
	// The lines the HUD shows while the download runs.
	FString DescribeProgress() const;

	FString Host;
	int32 Port = 0;
	FName PackId;
	FString PackTitle;
	FString Folder;
	// Called once at the end: Text is Folder on success, the player's message on failure.
	FRpgPackDownloadComplete OnComplete;
	TArray<FRpgPackFileEntry> Queue;
	int32 Cursor = 0;
	int64 BytesDone = 0;
	int64 BytesTotal = 0;
	bool bManifestDone = false;
	bool bFinished = false;
	TSharedPtr<IHttpRequest> Request;

private:
	using FResponseHandler = void (FRpgPackDownload::*)(FHttpResponsePtr Response, bool bConnected);

	// The transfer ends as soon as the body passes MaxBodyBytes.
	void SendRequest(const FString& Path, FResponseHandler Handler, float TimeoutSeconds, int64 MaxBodyBytes);
	void OnManifestResponse(FHttpResponsePtr Response, bool bConnected);
	void NextFile();
	void OnFileResponse(FHttpResponsePtr Response, bool bConnected);
	void Finish(bool bSuccess, FString Text);
};
