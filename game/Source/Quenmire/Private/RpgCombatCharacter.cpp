/*
 * Gives a combatant a body that can look two ways: a cylinder with a nose block, or a flat card
 * with front and back pictures standing on a disc. The constructor makes the parts of both;
 * SetStandee picks the card when both pictures load and the cylinder when they do not. LoadPicture
 * shares textures through a cache on the game instance, which holds them weakly, so the character
 * keeps its own two alive. Tick turns the combat component's speed multiplier into walking speed.
 */
#include "RpgCombatCharacter.h"

#include "Components/CapsuleComponent.h"
#include "Components/ProceduralMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/EngineAssets.h"
#include "Engine/GameInstance.h"
#include "Engine/StaticMesh.h"
#include "Engine/Texture2D.h"
#include "Engine/World.h"
#include "Kismet/GameplayStatics.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "HAL/FileManager.h"
#include "ImageUtils.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "Misc/Paths.h"
#include "Quenmire.h"
#include "RpgCombatComponent.h"
#include "RpgPackSubsystem.h"
#include "Subsystems/GameInstanceSubsystem.h"

// Pack pictures of one copy of the game by path, ignoring case. Only weak references: a picture lives
// as long as something that shows it holds it.
class URpgPictureCache : public UGameInstanceSubsystem
{
	GENERATED_BODY(URpgPictureCache, UGameInstanceSubsystem)

public:
	// Keyed by the path asked for, not by the file found, so a repeated request skips the folder
	// search as well.
	TMap<FString, TWeakPtr<UTexture2D>> Pictures;
};

namespace
{
const TCHAR* const CylinderPath = "/Engine/BasicShapes/Cylinder.Cylinder";
const TCHAR* const CubePath = "/Engine/BasicShapes/Cube.Cube";
const TCHAR* const StandeeMaterialPath = "/Engine/EngineMaterials/Widget3DPassThrough_Masked_OneSided.Widget3DPassThrough_Masked_OneSided";

const FVector BodyScale(0.84, 0.84, 1.92);
const FVector DiscScale(0.84, 0.84, 0.04);
const FVector NoseLocation(45.0, 0.0, 50.0);
const FVector NoseScale(0.3, 0.2, 0.15);

UStaticMesh* LoadShape(const TCHAR* Path)
{
	return LoadObject<UStaticMesh>(nullptr, Path);
}

UMaterialInterface* LoadStandeeMaterial()
{
	static UMaterialInterface* const Material = LoadObject<UMaterialInterface>(nullptr, StandeeMaterialPath);
	return Material;
}

// Packs are often made on systems that ignore case, so a file whose name differs only in case is
// taken when the exact name is missing.
FString FindPictureFile(const FString& Path)
{
	if (Path.IsEmpty())
	{
		return FString();
	}
	if (FPaths::FileExists(Path))
	{
		return Path;
	}
	const FString Folder = FPaths::GetPath(Path);
	const FString Wanted = FPaths::GetCleanFilename(Path);
	TArray<FString> Names;
	IFileManager::Get().FindFiles(Names, *(Folder / "*"), true, false);
	for (const FString& Name : Names)
	{
		if (Name == Wanted)
		{
			return Folder / Name;
		}
	}
	return FString();
}

// The texture belongs to a holder that the shared pointers free with it. Having an owner also keeps
// a material it is given from taking it over: several cards show one picture.
TSharedPtr<UTexture2D> ShareTexture(UTexture2D* Texture)
{
	if (!Texture)
	{
		return nullptr;
	}
	UObject* Holder = NewObject<UObject>();
	Texture->SetOuter(Holder);
	const std::shared_ptr<UObject> Owner(Holder);
	return TSharedPtr<UTexture2D>(std::shared_ptr<UTexture2D>(Owner, Texture));
}
} // namespace

// A cached entry may have expired, so Pin decides whether it still serves; if not, the file is
// read again and the entry replaced. Failures are not cached, so a picture added later is found.
// The caller must hold the result, or it is freed.
TSharedPtr<UTexture2D> LoadPicture(const UObject* WorldContextObject, const FString& Path)
{
	UGameInstance* GameInstance = UGameplayStatics::GetGameInstance(WorldContextObject);
	URpgPictureCache* Cache = GameInstance ? GameInstance->GetSubsystem<URpgPictureCache>() : nullptr;
	if (Cache)
	{
		if (const TWeakPtr<UTexture2D>* Cached = Cache->Pictures.Find(Path))
		{
			if (TSharedPtr<UTexture2D> Live = Cached->Pin())
			{
				return Live;
			}
		}
	}
	const FString File = FindPictureFile(Path);
	if (File.IsEmpty())
	{
		return nullptr;
	}
	TSharedPtr<UTexture2D> Picture = ShareTexture(FImageUtils::ImportFileAsTexture2D(File));
	if (Picture && Cache)
	{
		Cache->Pictures.Add(Path, TWeakPtr<UTexture2D>(Picture));
	}
	return Picture;
}

ARpgCombatCharacter::ARpgCombatCharacter()
{
	PrimaryActorTick.bCanEverTick = true;

	Combat = CreateDefaultSubobject<URpgCombatComponent>("Combat");

	UCapsuleComponent* Capsule = GetCapsuleComponent();
	Capsule->InitCapsuleSize(42.0f, 96.0f);

	Body = CreateDefaultSubobject<UStaticMeshComponent>("Body");
	Body->SetupAttachment(Capsule);
	Body->SetStaticMesh(LoadShape(CylinderPath));
	Body->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	Body->SetRelativeLocation(FVector::ZeroVector);
	Body->SetRelativeScale3D(BodyScale);

	Nose = CreateDefaultSubobject<UStaticMeshComponent>("Nose");
	Nose->SetupAttachment(Capsule);
	Nose->SetStaticMesh(LoadShape(CubePath));
	Nose->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	Nose->SetRelativeLocation(NoseLocation);
	Nose->SetRelativeScale3D(NoseScale);

	Standee = CreateDefaultSubobject<UProceduralMeshComponent>("Standee");
	Standee->SetupAttachment(Capsule);
	Standee->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	Standee->SetVisibility(false);
	StandeeMaterial = LoadStandeeMaterial();

	UCharacterMovementComponent* Movement = GetCharacterMovement();
	// Two ways of turning would compete, so rotation follows movement and the three controller
	// flags below are off. At 720 degrees a second an about-turn takes a quarter of a second.
	Movement->bOrientRotationToMovement = true;
	Movement->RotationRate = FRotator(0.0, 720.0, 0.0);
	Movement->MaxWalkSpeed = BaseWalkSpeed;
	bUseControllerRotationPitch = false;
	bUseControllerRotationYaw = false;
	bUseControllerRotationRoll = false;
}

FString ARpgCombatCharacter::GetDisplayName() const
{
	return GetName();
}

void ARpgCombatCharacter::HandleDeath(URpgCombatComponent* Victim, URpgCombatComponent* Killer)
{
}

void ARpgCombatCharacter::BeginPlay()
{
	Super::BeginPlay();
	// Every copy binds; only the authority raises OnDeath.
	Combat->OnDeath.AddDynamic(this, &ARpgCombatCharacter::HandleDeath);
}

// The speed is worked out from BaseWalkSpeed each tick, not from the last speed, so multipliers
// never pile up and nothing needs undoing when a slow ends.
void ARpgCombatCharacter::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	// On clients the multiplier is the replicated mirror, so every copy slows a character alike.
	GetCharacterMovement()->MaxWalkSpeed = BaseWalkSpeed * Combat->GetSpeedMultiplier();
}

void ARpgCombatCharacter::SetBase(UPrimitiveComponent* NewBase, const FName BoneName, bool bNotifyActor)
{
	// The world builder is found by its class name: it is made from the layout after the characters
	// exist, and neither needs the other's header.
	static UClass* const WorldBuilderClass = UClass::FindClass("RpgWorldBuilder");
	// In a network game a character on the builder's ground gets no base, so its movement is kept
	// in world coordinates, not relative to a component. In a standalone game the base passes
	// through unchanged.
	if (NewBase && WorldBuilderClass && GetNetMode() != NM_Standalone)
	{
		const AActor* BaseOwner = NewBase->GetOwner();
		if (BaseOwner && BaseOwner->IsA(WorldBuilderClass))
		{
			NewBase = nullptr;
		}
	}
	Super::SetBase(NewBase, BoneName, bNotifyActor);
}

void ARpgCombatCharacter::SetBodyColor(const FLinearColor& Color)
{
	if (!BodyMaterial && Body->GetMaterial(0))
	{
		// Made on first use and shared with the nose, so one parameter colours both parts.
		BodyMaterial = Body->CreateDynamicMaterialInstance(0, Body->GetMaterial(0));
		Nose->SetMaterial(0, BodyMaterial);
	}
	if (BodyMaterial)
	{
		BodyMaterial->SetVectorParameterValue("Color", Color);
	}
}

// Returns true when the card is shown. The early exit leaves the present look alone, while a
// missing picture further down puts the cylinder back. Folder enemies and Id wolf lead to
// art/enemies/wolf_front.png and wolf_back.png in the pack.
bool ARpgCombatCharacter::SetStandee(const FString& Folder, FName Id)
{
	UWorld* World = GetWorld();
	UGameInstance* GameInstance = GetGameInstance();
	URpgPackSubsystem* Packs = GameInstance ? GameInstance->GetSubsystem<URpgPackSubsystem>() : nullptr;
	if (!World || !Packs || !Packs->bLoaded || !StandeeMaterial || World->IsNetMode(NM_DedicatedServer))
	{
		return false;
	}

	// Ids come from the pack, which may have come from a host: a name that would leave the art folder
	// counts as a missing picture.
	const FString PackDir = Packs->PackDirectory;
	const FString IdText = Id.ToString();
	FString FrontPath;
	FString BackPath;
	TSharedPtr<UTexture2D> Front;
	TSharedPtr<UTexture2D> Back;
	if (FPaths::CombineChecked(PackDir, {"art", Folder, IdText + "_front.png"}, FrontPath))
	{
		Front = LoadPicture(this, FrontPath);
	}
	if (FPaths::CombineChecked(PackDir, {"art", Folder, IdText + "_back.png"}, BackPath))
	{
		Back = LoadPicture(this, BackPath);
	}

	if (Front && Back)
	{
		const float H = GetCapsuleComponent()->GetUnscaledCapsuleHalfHeight();
		BuildStandeeFace(0, Front.Get(), 1.0f);
		BuildStandeeFace(1, Back.Get(), -1.0f);
		// The cache would let the pictures go, so they are held here for as long as the card shows
		// them.
		FrontPicture = Front;
		BackPicture = Back;
		Standee->SetVisibility(true);
		Nose->SetVisibility(false);
		// With H at 96 the centre is at -94 and the 4 unit disc fills -96 to -92, from the
		// capsule's bottom to the card's lower edge.
		Body->SetRelativeLocation(FVector(0.0, 0.0, 2.0f - H));
		Body->SetRelativeScale3D(DiscScale);
		return true;
	}

	FrontPicture.Reset();
	BackPicture.Reset();
	Standee->SetVisibility(false);
	Nose->SetVisibility(true);
	Body->SetRelativeLocation(FVector::ZeroVector);
	Body->SetRelativeScale3D(BodyScale);
	return false;
}

void ARpgCombatCharacter::BuildStandeeFace(int32 Section, UTexture2D* Picture, float Side)
{
	const float H = GetCapsuleComponent()->GetUnscaledCapsuleHalfHeight();
	// Height is fixed at 2H and width follows the picture: 512 by 1024 gives 192 times 0.5, so 96.
	// For the back, Side makes it negative, which swaps left and right, so the picture is not
	// mirrored and the same triangle order faces outward on both sides.
	const float Width = 2.0f * H * static_cast<float>(Picture->GetSizeX()) / FMath::Max(static_cast<float>(Picture->GetSizeY()), 1.0f) * Side;
	// Half a unit each way keeps the two faces from lying in one plane.
	const float X = 0.5f * Side;
	const float Top = H + 4.0f;
	const float Bottom = 4.0f - H;

	const TArray<FVector> Vertices = {
		FVector(X, Width / 2.0f, Top),
		FVector(X, -Width / 2.0f, Top),
		FVector(X, Width / 2.0f, Bottom),
		FVector(X, -Width / 2.0f, Bottom),
	};
	const TArray<FVector2D> UV0 = {FVector2D(0.0, 0.0), FVector2D(1.0, 0.0), FVector2D(0.0, 1.0), FVector2D(1.0, 1.0)};
	const FVector Normal(Side, 0.0, 0.0);
	const TArray<FVector> Normals = {Normal, Normal, Normal, Normal};
	const TArray<int32> Triangles = {2, 3, 1, 1, 0, 2};
	Standee->CreateMeshSection(Section, Vertices, Triangles, Normals, UV0, TArray<FColor>(), TArray<FProcMeshTangent>(), false);

	if (UMaterialInstanceDynamic* Material = UMaterialInstanceDynamic::Create(StandeeMaterial, this))
	{
		Material->SetTextureParameterValue("SlateUI", Picture);
		Standee->SetMaterial(Section, Material);
	}
}
