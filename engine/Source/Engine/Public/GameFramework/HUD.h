#pragma once

#include "GameFramework/Actor.h"

class APawn;
class APlayerController;
class UCanvas;
class UFont;
class UTexture;

enum EBlendMode : uint8
{
	BLEND_Opaque = 0,
	BLEND_Masked,
	BLEND_Translucent,
	BLEND_Additive,
};

// The local player's 2-D overlay. The engine hands it a canvas once per drawn frame and calls DrawHUD.
class AHUD : public AActor
{
	GENERATED_BODY(AHUD, AActor)

public:
	AHUD();

	UCanvas* Canvas = nullptr;
	bool bShowHUD = true;

	// Sets the canvas for this frame, then DrawHUD.
	void PostRender(UCanvas* InCanvas);
	virtual void DrawHUD() {}

	APlayerController* GetOwningPlayerController() const;
	APawn* GetOwningPawn() const;

	void DrawRect(FLinearColor RectColor, float ScreenX, float ScreenY, float ScreenW, float ScreenH);
	void DrawText(const FString& Text, FLinearColor TextColor, float ScreenX, float ScreenY, UFont* Font = nullptr, float Scale = 1.0f, bool bScalePosition = false);
	void GetTextSize(const FString& Text, float& OutWidth, float& OutHeight, UFont* Font = nullptr, float Scale = 1.0f) const;
	void DrawTexture(UTexture* Texture, float ScreenX, float ScreenY, float ScreenW, float ScreenH, float TextureU = 0.0f, float TextureV = 0.0f, float TextureUWidth = 1.0f, float TextureVHeight = 1.0f, FLinearColor TintColor = FLinearColor::White, EBlendMode BlendMode = BLEND_Translucent, float Scale = 1.0f, bool bScalePosition = false, float Rotation = 0.0f, FVector2D RotPivot = FVector2D::ZeroVector);
	void DrawLine(float StartScreenX, float StartScreenY, float EndScreenX, float EndScreenY, FLinearColor LineColor, float LineThickness = 0.0f);
	// Screen position (x, y) and depth (z) of a world point; depth <= 0 is behind the camera.
	FVector Project(FVector Location, bool bClampToZeroPlane = true) const;
};
