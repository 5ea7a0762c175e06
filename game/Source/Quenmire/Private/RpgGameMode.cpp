#include "RpgGameMode.h"

#include "Components/CapsuleComponent.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "GameFramework/Character.h"
#include "Misc/Paths.h"
#include "RpgGameState.h"
#include "RpgPackSubsystem.h"

FString PackLoadMessage(UGameInstance* GameInstance)
{
	URpgPackSubsystem* Packs = GameInstance ? GameInstance->GetSubsystem<URpgPackSubsystem>() : nullptr;
	if (!Packs)
	{
		return "No Game Pack loaded.";
	}
	if (Packs->bLoaded)
	{
		return FString();
	}
	if (Packs->LoadErrors.IsEmpty())
	{
		TArray<FString> Errors;
		const FString Sample = FPaths::ConvertRelativePathToFull(FPaths::Combine(FPaths::ProjectDir(), "..", "packs", "sample"));
		return Packs->LoadPack(Sample, Errors) ? FString() : FString("No Game Pack loaded. Pick one with: quenmire play <pack folder>");
	}
	FString Text = FString::Printf("The Game Pack in %s didn't load:", *Packs->AttemptedPackDirectory);
	const int32 Shown = FMath::Min(Packs->LoadErrors.Num(), 6);
	for (int32 i = 0; i < Shown; ++i)
	{
		Text += "\n" + Packs->LoadErrors[i];
	}
	if (Packs->LoadErrors.Num() > Shown)
	{
		Text += FString::Printf("\n...and %d more (see Window > Output Log).", Packs->LoadErrors.Num() - Shown);
	}
	return Text;
}

void SnapToGround(ACharacter* Character)
{
	UWorld* World = Character ? Character->GetWorld() : nullptr;
	if (!World)
	{
		return;
	}
	const USceneComponent* Root = Character->GetRootComponent();
	const FVector Location = Root ? Root->GetComponentLocation() : FVector::ZeroVector;
	const UCapsuleComponent* Capsule = Character->GetCapsuleComponent();
	const double Lift = (Capsule ? Capsule->GetScaledCapsuleHalfHeight() : 0.0) + 5.0;
	const ARpgGameState* GameState = World->GetGameState<ARpgGameState>();
	if (GameState && GameState->bWorldBuilt && !GameState->bArena)
	{
		const double Ground = GameState->Layout.HeightAt(static_cast<float>(Location.X), static_cast<float>(Location.Y));
		Character->SetActorLocation(FVector(Location.X, Location.Y, Ground + Lift), false, nullptr, ETeleportType::TeleportPhysics);
		return;
	}
	FHitResult Hit;
	FCollisionQueryParams Params(FName("RpgSnapToGround"), false, Character);
	if (World->LineTraceSingleByChannel(Hit, Location + FVector(0.0, 0.0, 20000.0), Location - FVector(0.0, 0.0, 20000.0), ECC_WorldStatic, Params))
	{
		Character->SetActorLocation(FVector(Hit.ImpactPoint.X, Hit.ImpactPoint.Y, Hit.ImpactPoint.Z + Lift), false, nullptr, ETeleportType::TeleportPhysics);
	}
}
