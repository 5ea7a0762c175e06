#include "Engine/EngineAssets.h"

#include "Engine/StaticMesh.h"
#include "Misc/Paths.h"
#include "Materials/MaterialInterface.h"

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
		static FAssetStore* Store = [] {
			FAssetStore* S = new FAssetStore();
			S->AddBuiltIns();
			return S;
		}();
		return *Store;
	}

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
			Mesh->BoundsExtent = FString(Shape) == "Plane" ? FVector(50.0, 50.0, 0.0) : FVector(50.0);
			Mesh->DefaultMaterial = Basic;
			Add(FString::Printf("/Engine/BasicShapes/%s.%s", Shape, Shape), Mesh);
		}
	}

	UObject* Find(const FString& Path)
	{
		for (const auto& Pair : Assets)
		{
			if (Pair.Key.Equals(Path, ESearchCase::IgnoreCase))
			{
				return Pair.Value.get();
			}
		}
		return nullptr;
	}
};
} // namespace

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
	return Store.Find(Path);
}

bool FEngineAssets::Exists(const FString& ObjectPath)
{
	return Find(ObjectPath) != nullptr;
}

void FEngineAssets::Register(const FString& ObjectPath, UObject* Asset)
{
	FAssetStore& Store = FAssetStore::Get();
	std::lock_guard<std::mutex> Guard(Store.Lock);
	Store.Add(ObjectPath, Asset);
}

void FEngineAssets::Unregister(const FString& ObjectPath)
{
	FAssetStore& Store = FAssetStore::Get();
	std::lock_guard<std::mutex> Guard(Store.Lock);
	Store.Assets.RemoveAll([&](const TPair<FString, std::shared_ptr<UObject>>& Pair) { return Pair.Key.Equals(ObjectPath, ESearchCase::IgnoreCase); });
}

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
