#pragma once

#include "Camera/CameraActor.h"
#include "CoreMinimal.h"
#include "Math/RandomStream.h"
#include "UObject/WeakObjectPtr.h"

class ARpgHUD;
class ARpgCombatCharacter;
class ARpgGameState;
class ARpgPlayerController;

// One candidate shot of the tour.
struct FRpgLiveShot
{
	// An actor's object name, "town:", "landmark:", "dungeon:" or "camp:" and the place, or "start".
	FString Key;
	// The character followed; none for places.
	TWeakObjectPtr<AActor> Subject;
	FVector Focus = FVector::ZeroVector;
	FString Caption;
	float Distance = 800.0f;
	float Height = 350.0f;
	float Weight = 1.0f;
	bool bFight = false;
};

// A window's self-touring camera: it picks weighted shots of the world as this copy sees it (fights
// first), circles each slowly, never below the ground, and keeps LiveCam.json in the saved folder up
// to date for outside tools. It is local to its window and changes nothing in the game.
UCLASS(Config = Engine)
class ARpgLiveCamera : public ACameraActor
{
	GENERATED_BODY(ARpgLiveCamera, ACameraActor)

public:
	ARpgLiveCamera();

	FRpgLiveShot Shot;
	FVector FocusPoint = FVector::ZeroVector;
	FString Caption;
	double ShotStart = 0.0;
	double ShotEnd = 0.0;
	double DeadSince = 0.0;
	float OrbitYaw = 0.0f;
	float OrbitDirection = 1.0f;
	bool bHasShot = false;
	double NextCaptionWrite = 0.0;
	FRandomStream Random;

	static constexpr double FightRangeSquared = 2250000.0;
	static constexpr float GroundClearance = 150.0f;

	void BuildShots(TArray<FRpgLiveShot>& Out) const;
	void NextShot();
	bool IsShotFinished(double Now);
	static FString CaptionFor(const AActor* Character);
	void WriteCaptions() const;
	void LookFrom(const FVector& Location, const FVector& Direction);
	static FString CaptionsPath();

	void Tick(float DeltaSeconds) override;
	void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

private:
	bool IsLivingEnemyNear(const FVector& Point) const;
};

// The window owner's view while the live camera runs: the enemies' bars, the LIVE badge, the title,
// the place and player count, the caption strip and the message log.
void DrawLiveOverlay(ARpgHUD* HUD, const ARpgPlayerController* PC, const ARpgGameState* GS, float W, float H);

// The "LiveCam" start-up switch.
bool WantsLiveCamera();
