/*
 * Looks up engine and project assets by object path in one store shared by the whole process. The
 * store is built with its built-in shapes and materials on first use, and it owns each object it
 * holds. Find searches it first and otherwise tries to read a project material from disk, which it
 * then keeps. The public functions take the store's lock themselves, while the store's own methods
 * expect it to be held already. The lock isn't recursive, so code that holds it must not call Find
 * or the helpers built on it.
 */
#include "Engine/EngineAssets.h"

#include "Dom/JsonObject.h"
#include "Engine/StaticMesh.h"
#include "Materials/MaterialInterface.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

#include <memory>
#include <mutex>

namespace
{
// The engine's built-in content is constant for the process; the project's registered assets join it.
struct FAssetStore
{
	std::mutex Lock;
	TArray<TPair<FString, std::shared_ptr<UObject>>> Assets;

	static FAssetStore& Get()
	{
		// A function-local static is built once even when threads race for it, and the store is
		// never deleted, so it outlives other statics at exit.
		static FAssetStore* Store = [] {
			FAssetStore* S = new FAssetStore();
			S->AddBuiltIns();
			return S;
		}();
		return *Store;
	}

	// Takes ownership of the object. An entry with the same path, ignoring case, is replaced,
	// which destroys its old object if nothing else shares ownership; raw pointers from earlier
	// lookups don't count as owners.
	void Add(const FString& Path, UObject* Object)
	{
		for (auto& Pair : Assets)
		{
			if (Pair.Key.Equals(Path, ESearchCase::IgnoreCase))
			{
				Pair.Value.reset(Object);
				return;
			}
		}
		Assets.Add(TPair<FString, std::shared_ptr<UObject>>(Path, std::shared_ptr<UObject>(Object)));
	}

	void AddBuiltIns()
	{
		UMaterial* Basic = NewObject<UMaterial>(nullptr, UMaterial::StaticClass(), FName("BasicShapeMaterial"));
		Basic->Shading = EMaterialShading::LitOpaque;
		Basic->VectorDefaults.Add(FName("Color"), FLinearColor(1.0f, 1.0f, 1.0f, 1.0f));
		Add("/Engine/BasicShapes/BasicShapeMaterial.BasicShapeMaterial", Basic);

		UMaterial* Masked = NewObject<UMaterial>(nullptr, UMaterial::StaticClass(), FName("Widget3DPassThrough_Masked_OneSided"));
		Masked->Shading = EMaterialShading::MaskedUnlit;
		Masked->TextureDefaults.Add(FName("SlateUI"), nullptr);
		Add("/Engine/EngineMaterials/Widget3DPassThrough_Masked_OneSided.Widget3DPassThrough_Masked_OneSided", Masked);

		for (const char* Shape : {"Cube", "Sphere", "Cylinder", "Cone", "Plane"})
		{
			UStaticMesh* Mesh = NewObject<UStaticMesh>(nullptr, UStaticMesh::StaticClass(), FName(Shape));
			// A plane has no thickness, so its Z extent is zero.
			Mesh->BoundsExtent = FString(Shape) == "Plane" ? FVector(50.0, 50.0, 0.0) : FVector(50.0);
			Mesh->DefaultMaterial = Basic;
			Add(FString::Printf("/Engine/BasicShapes/%s.%s", Shape, Shape), Mesh);
		}
	}

	// The entry of a path, or null when nothing was ever registered or loaded there (an entry may hold
	// no object: registering none hides the project's content at that path).
	const std::shared_ptr<UObject>* Find(const FString& Path) const
	{
		for (const auto& Pair : Assets)
		{
			if (Pair.Key.Equals(Path, ESearchCase::IgnoreCase))
			{
				return &Pair.Value;
			}
		}
		return nullptr;
	}
};
// The project's content: "/Game/<Package>.<Name>" is the material described by
// Content/<Package>.json ({"Shading": "LitOpaque" | "MaskedUnlit" | "Ground", "TwoSided", "Scalars",
// "Vectors"}). Null when there is no such file; a file that can't be used is reported.
UObject* LoadProjectMaterial(const FString& ObjectPath)
{
	FString Package, Name;
	// The last dot separates the names: "/Game/Props/Wall.Wall" gives the package
	// "/Game/Props/Wall" and the name "Wall".
	if (!ObjectPath.StartsWith("/Game/") || !ObjectPath.Split(".", &Package, &Name, ESearchCase::CaseSensitive, ESearchDir::FromEnd))
	{
		return nullptr;
	}
	TArray<FString> Pieces;
	// Chopping 6 characters removes "/Game/", leaving the pieces "Props" and "Wall"; the last
	// becomes "Wall.json".
	Package.RightChop(6).ParseIntoArray(Pieces, "/", true);
	if (Pieces.IsEmpty())
	{
		return nullptr;
	}
	Pieces.Last() += ".json";
	FString File = FPaths::ProjectContentDir();
	for (const FString& Piece : Pieces)
	{
		FString Joined;
		// Pieces are joined one at a time so that CombineChecked can judge each; one refusal ends
		// the lookup with null.
		if (!FPaths::CombineChecked(File, {Piece}, Joined))
		{
			return nullptr;
		}
		File = Joined;
	}
	FString Text;
	if (!FPaths::FileExists(File) || !FFileHelper::LoadFileToString(Text, File))
	{
		return nullptr;
	}
	TSharedPtr<FJsonObject> Root;
	FString Shading;
	// Shading is the one required field; without it the file is reported and ignored.
	if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Root) || !Root || !Root->TryGetStringField("Shading", Shading))
	{
		UE_LOG(LogTemp, Warning, "%s is not a material description", *File);
		return nullptr;
	}
	UMaterial* Material = NewObject<UMaterial>(nullptr, UMaterial::StaticClass(), FName(Name));
	// Other texts, "LitOpaque" included, leave the shading that a new UMaterial starts with.
	if (Shading.Equals("Ground", ESearchCase::IgnoreCase))
	{
		Material->Shading = EMaterialShading::Ground;
	}
	else if (Shading.Equals("MaskedUnlit", ESearchCase::IgnoreCase))
	{
		Material->Shading = EMaterialShading::MaskedUnlit;
	}
	Root->TryGetBoolField("TwoSided", Material->bTwoSided);
	const TSharedPtr<FJsonObject>* Scalars = nullptr;
	if (Root->TryGetObjectField("Scalars", Scalars))
	{
		for (const auto& Pair : (*Scalars)->Values)
		{
			Material->ScalarDefaults.Add(FName(Pair.Key), static_cast<float>(Pair.Value->AsNumber()));
		}
	}
	const TSharedPtr<FJsonObject>* Vectors = nullptr;
	if (Root->TryGetObjectField("Vectors", Vectors))
	{
		for (const auto& Pair : (*Vectors)->Values)
		{
			const TArray<TSharedPtr<FJsonValue>>& Rgba = Pair.Value->AsArray();
			// Missing components fall back to black with full alpha, so [0.5] becomes (0.5, 0, 0,
			// 1).
			auto At = [&Rgba](int32 i, float Default) { return Rgba.IsValidIndex(i) ? static_cast<float>(Rgba[i]->AsNumber()) : Default; };
			Material->VectorDefaults.Add(FName(Pair.Key), FLinearColor(At(0, 0.0f), At(1, 0.0f), At(2, 0.0f), At(3, 1.0f)));
		}
	}
	return Material;
}
} // namespace

// Returns a pointer that the store still owns; callers must not delete it.
UObject* FEngineAssets::Find(const FString& ObjectPath)
{
	FAssetStore& Store = FAssetStore::Get();
	std::lock_guard<std::mutex> Guard(Store.Lock);
	FString Path = ObjectPath;
	// "/Engine/BasicShapes/Cube" stands for its object "Cube.Cube".
	if (!Path.Contains("."))
	{
		const FString Name = FPaths::GetCleanFilename(Path);
		Path = Path + "." + Name;
	}
	// An entry that holds null also ends the search here, which is how a null registration hides a
	// project file.
	if (const std::shared_ptr<UObject>* Entry = Store.Find(Path))
	{
		return Entry->get();
	}
	UObject* Loaded = LoadProjectMaterial(Path);
	// Failures aren't stored, so a missing path is looked for on disk again at the next call, and
	// a file added later can still be found.
	if (Loaded)
	{
		Store.Add(Path, Loaded);
	}
	return Loaded;
}

// Goes through Find, so asking about a project material also loads it.
bool FEngineAssets::Exists(const FString& ObjectPath)
{
	return Find(ObjectPath) != nullptr;
}

// The path is stored as given, without the short-form expansion that Find does, so it has to
// include the object name, as in "/Game/Props/Wall.Wall".
void FEngineAssets::Register(const FString& ObjectPath, UObject* Asset)
{
	FAssetStore& Store = FAssetStore::Get();
	std::lock_guard<std::mutex> Guard(Store.Lock);
	Store.Add(ObjectPath, Asset);
}

// Removes the entry itself, unlike registering null, so the next Find may load the project's file
// again.
void FEngineAssets::Unregister(const FString& ObjectPath)
{
	FAssetStore& Store = FAssetStore::Get();
	std::lock_guard<std::mutex> Guard(Store.Lock);
	Store.Assets.RemoveAll([&](const TPair<FString, std::shared_ptr<UObject>>& Pair) { return Pair.Key.Equals(ObjectPath, ESearchCase::IgnoreCase); });
}

// Null for an unknown shape name, or when the object registered at that path isn't a static mesh.
UStaticMesh* FEngineAssets::GetBasicShape(const FString& ShapeName)
{
	return Cast<UStaticMesh>(Find(FString::Printf("/Engine/BasicShapes/%s.%s", *ShapeName, *ShapeName)));
}

UMaterial* FEngineAssets::GetBasicShapeMaterial()
{
	return Cast<UMaterial>(Find("/Engine/BasicShapes/BasicShapeMaterial.BasicShapeMaterial"));
}

bool FPackageName::DoesPackageExist(const FString& LongPackageName)
{
	return FEngineAssets::Exists(LongPackageName);
}
