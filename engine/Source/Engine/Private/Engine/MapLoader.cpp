/*
 * Reads a map from a JSON file and spawns its actors into a world. A map name is resolved to a
 * file in the project's Maps folder, the text is parsed into FMapData, and SpawnMapActors later
 * walks that data. Parsing is strict, as one malformed actor refuses the whole map, but spawning
 * is lenient: an unknown class or a bad property is passed over. Each actor is spawned deferred,
 * given its properties, and then finished, so its settings are in place before its components are
 * registered.
 */
#include "Engine/MapLoader.h"

#include "Components/LightComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/EngineAssets.h"
#include "Engine/LevelActors.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "GameFramework/PlayerStart.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Serialization/JsonSerializer.h"

DEFINE_LOG_CATEGORY_STATIC(LogMap, Log, All);

namespace
{
// [x, y, z] of finite numbers.
bool ReadVector(const TSharedPtr<FJsonObject>& Object, const char* Key, FVector& Out, bool& bPresent, FString& OutError)
{
	bPresent = false;
	const TSharedPtr<FJsonValue> Value = Object->TryGetField(Key);
	// A missing key counts as success and leaves Out alone, so the caller's default stands;
	// bPresent tells the two cases apart.
	if (!Value.IsValid())
	{
		return true;
	}
	bPresent = true;
	const TArray<TSharedPtr<FJsonValue>>* Items = nullptr;
	if (!Object->TryGetArrayField(Key, Items) || !Items || Items->Num() != 3)
	{
		OutError = FString::Printf("\"%s\" must be an array of three numbers", Key);
		return false;
	}
	double V[3];
	for (int32 i = 0; i < 3; ++i)
	{
		const TSharedPtr<FJsonValue>& Item = (*Items)[i];
		// The type is tested as well, so a value that could merely be converted to a number is
		// refused. The numbers gather in V first, so Out never receives half a vector.
		if (!Item.IsValid() || Item->Type != EJson::Number || !Item->TryGetNumber(V[i]) || !std::isfinite(V[i]))
		{
			OutError = FString::Printf("\"%s\" must be an array of three numbers", Key);
			return false;
		}
	}
	Out = FVector(V[0], V[1], V[2]);
	return true;
}

// A missing or malformed color gives Default without a message. Alpha is fixed at 1, and the three
// numbers are not clamped.
FLinearColor ReadColor(const TSharedPtr<FJsonObject>& Object, const char* Key, const FLinearColor& Default)
{
	FVector V;
	bool bPresent = false;
	FString Ignored;
	if (Object.IsValid() && ReadVector(Object, Key, V, bPresent, Ignored) && bPresent)
	{
		return FLinearColor(static_cast<float>(V.X), static_cast<float>(V.Y), static_cast<float>(V.Z), 1.0f);
	}
	return Default;
}

// Must run between the deferred spawn and FinishSpawningActor. Each property is optional, and
// which ones apply depends on the actor's class and components.
void ApplyProperties(AActor* Actor, const TSharedPtr<FJsonObject>& Props)
{
	if (!Props.IsValid())
	{
		return;
	}
	FString MeshPath;
	if (AStaticMeshActor* MeshActor = Cast<AStaticMeshActor>(Actor); MeshActor && Props->TryGetStringField("StaticMesh", MeshPath))
	{
		UStaticMesh* Mesh = LoadObject<UStaticMesh>(nullptr, MeshPath, FString(), LOAD_Quiet);
		if (!Mesh)
		{
			UE_LOG(LogMap, Warning, "%s: no mesh at %s", *Actor->GetName(), *MeshPath);
		}
		// Also reached with a null mesh, so a path that fails to load clears whatever mesh the
		// class had set.
		MeshActor->GetStaticMeshComponent()->SetStaticMesh(Mesh);
		// For a mesh actor, Color counts only beside a StaticMesh that loaded; the color goes into
		// a dynamic material instance in slot 0.
		if (Props->HasField("Color") && Mesh)
		{
			UMaterialInstanceDynamic* Material = MeshActor->GetStaticMeshComponent()->CreateDynamicMaterialInstance(0);
			if (Material)
			{
				Material->SetVectorParameterValue(FName("Color"), ReadColor(Props, "Color", FLinearColor::White));
			}
		}
	}
	if (ALandscape* Landscape = Cast<ALandscape>(Actor))
	{
		FVector Size;
		bool bPresent = false;
		FString Ignored;
		if (ReadVector(Props, "Size", Size, bPresent, Ignored) && bPresent)
		{
			// The third number is the thickness, and zero or less selects 100: [2000, 3000, 0]
			// gives a ground of 2000 by 3000 that is 100 thick.
			Landscape->SetLandscapeSize(FVector2D(Size.X, Size.Y), Size.Z > 0.0 ? Size.Z : 100.0);
		}
	}
	// Looked up by component rather than by actor class, so any actor that carries a light can
	// take these keys.
	ULightComponentBase* Light = Actor->FindComponentByClass<ULightComponentBase>();
	if (Light)
	{
		double Intensity = 0.0;
		if (Props->TryGetNumberField("Intensity", Intensity) && std::isfinite(Intensity))
		{
			Light->SetIntensity(static_cast<float>(Intensity));
		}
		if (Props->HasField("Color"))
		{
			// The HasField test matters: without the key the light keeps its own color, while a
			// malformed value turns it white.
			Light->SetLightColor(ReadColor(Props, "Color", FLinearColor::White), true);
		}
		if (USkyLightComponent* Sky = Cast<USkyLightComponent>(Light); Sky && Props->HasField("LowerColor"))
		{
			Sky->LowerHemisphereColor = ReadColor(Props, "LowerColor", FLinearColor::Black);
		}
	}
	const TArray<TSharedPtr<FJsonValue>>* Tags = nullptr;
	if (Props->TryGetArrayField("Tags", Tags) && Tags)
	{
		for (const TSharedPtr<FJsonValue>& Tag : *Tags)
		{
			FString Text;
			if (Tag.IsValid() && Tag->TryGetString(Text) && !Text.IsEmpty())
			{
				Actor->Tags.AddUnique(FName(Text));
			}
		}
	}
	bool bHidden = false;
	if (Props->TryGetBoolField("HiddenInGame", bHidden))
	{
		Actor->SetActorHiddenInGame(bHidden);
	}
}
} // namespace

// Reduces a map path to a bare name and places it in the Maps folder: "/Game/Maps/Arena.Arena"
// becomes "Arena.Arena" after the last slash, then "Arena" before the first dot, and finally
// Maps/Arena.json. Folders in the given name therefore have no effect on the result.
bool FMapLoader::ResolveMapFile(const FString& MapName, FString& OutPath, FString& OutError)
{
	FString Name = MapName;
	int32 Slash = INDEX_NONE;
	if (Name.FindLastChar('/', Slash))
	{
		Name = Name.RightChop(Slash + 1);
	}
	int32 Dot = INDEX_NONE;
	if (Name.FindChar('.', Dot))
	{
		Name = Name.Left(Dot);
	}
	// A name that ends in a slash or starts with a dot is empty by now and is refused.
	if (Name.IsEmpty() || !FPaths::CombineChecked(FPaths::ProjectContentDir() + "Maps", {Name + ".json"}, OutPath))
	{
		OutError = FString::Printf("'%s' is not a map name", *MapName);
		return false;
	}
	return true;
}

bool FMapLoader::LoadMapFile(const FString& MapName, FMapData& Out, FString& OutError)
{
	FString Path;
	if (!ResolveMapFile(MapName, Path, OutError))
	{
		return false;
	}
	FString Text;
	if (!FPaths::FileExists(Path) || !FFileHelper::LoadFileToString(Text, *Path))
	{
		OutError = FString::Printf("The map %s has no file at %s", *MapName, *Path);
		return false;
	}
	if (!ParseMap(MapName, Text, Out, OutError))
	{
		// The parser's message is formatted into a new string before the assignment replaces it.
		OutError = FString::Printf("The map file %s is malformed: %s", *Path, *OutError);
		return false;
	}
	return true;
}

// Fills a local map and moves it to Out at the very end, so a failure leaves Out unchanged. Errors
// name the actor by its zero-based place in the array.
bool FMapLoader::ParseMap(const FString& MapName, const FString& Text, FMapData& Out, FString& OutError)
{
	TSharedPtr<FJsonObject> Root;
	TSharedRef<TJsonReader<>> Reader = TJsonReaderFactory<>::Create(Text);
	if (!FJsonSerializer::Deserialize(Reader, Root) || !Root.IsValid())
	{
		// The reader may have no message of its own, so a general one stands in.
		OutError = Reader->GetErrorMessage().IsEmpty() ? FString("not a JSON object") : Reader->GetErrorMessage();
		return false;
	}
	const TArray<TSharedPtr<FJsonValue>>* Actors = nullptr;
	if (!Root->TryGetArrayField("Actors", Actors) || !Actors)
	{
		OutError = "it has no \"Actors\" array";
		return false;
	}
	FMapData Map;
	Map.MapName = MapName;
	for (int32 i = 0; i < Actors->Num(); ++i)
	{
		const TSharedPtr<FJsonValue>& Entry = (*Actors)[i];
		const TSharedPtr<FJsonObject>* Object = nullptr;
		if (!Entry.IsValid() || !Entry->TryGetObject(Object) || !Object || !Object->IsValid())
		{
			OutError = FString::Printf("actor %d is not an object", i);
			return false;
		}
		FMapActorData Actor;
		if (!(*Object)->TryGetStringField("Class", Actor.ClassName) || Actor.ClassName.IsEmpty())
		{
			OutError = FString::Printf("actor %d has no class", i);
			return false;
		}
		(*Object)->TryGetStringField("Name", Actor.Name);
		FVector Location;
		FVector Rotation;
		// Starts at one because ReadVector leaves it untouched when the key is missing.
		FVector Scale(1.0);
		bool bPresent = false;
		FString Error;
		if (!ReadVector(*Object, "Location", Location, bPresent, Error) || !ReadVector(*Object, "Rotation", Rotation, bPresent, Error) || !ReadVector(*Object, "Scale", Scale, bPresent, Error))
		{
			OutError = FString::Printf("actor %d (%s): %s", i, *Actor.ClassName, *Error);
			return false;
		}
		// The three rotation numbers are passed in FRotator's order: pitch, yaw, roll.
		Actor.Transform = FTransform(FRotator(Rotation.X, Rotation.Y, Rotation.Z), Location, Scale);
		// The whole entry is kept, so the keys ApplyProperties reads stand beside Class and
		// Location rather than in an object of their own.
		Actor.Properties = *Object;
		Map.Actors.Add(std::move(Actor));
	}
	Out = std::move(Map);
	return true;
}

// Returns how many actors were spawned, which can be fewer than the map lists.
int32 FMapLoader::SpawnMapActors(UWorld& World, const FMapData& Map)
{
	int32 Spawned = 0;
	for (const FMapActorData& Data : Map.Actors)
	{
		UClass* Class = UClass::FindClass(Data.ClassName);
		if (!Class || !Class->IsChildOf(AActor::StaticClass()) || Class->IsAbstract())
		{
			UE_LOG(LogMap, Warning, "Map %s: no actor class '%s'; the actor is left out", *Map.MapName, *Data.ClassName);
			continue;
		}
		FActorSpawnParameters Params;
		Params.Name = Data.Name.IsEmpty() ? FName() : FName(Data.Name);
		Params.bDeferConstruction = true;
		// Placed actors may touch or overlap one another, so the world's blocking test must not
		// drop or move them.
		Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
		AActor* Actor = World.SpawnActor(Class, &Data.Transform, Params);
		if (!Actor)
		{
			continue;
		}
		Actor->bPlacedInWorld = true;
		ApplyProperties(Actor, Data.Properties);
		FTransform Transform = Data.Transform;
		if (USceneComponent* Root = Actor->GetRootComponent())
		{
			// SpawnActor has already multiplied the map's scale by the root's own, and
			// FinishSpawningActor sets the transform it is given as is. With a map scale of 2 and
			// a root scale of 3 the actor stands at 6; passing Data.Transform would shrink it to
			// 2.
			Transform.SetScale3D(Root->GetComponentScale());
		}
		World.FinishSpawningActor(Actor, Transform);
		++Spawned;
	}
	return Spawned;
}
