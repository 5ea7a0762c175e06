/*
 * Draws on a canvas that PostRender receives and keeps for the drawing helpers. DrawHUD runs from
 * there, once the canvas is set; without a canvas the drawing helpers do nothing, while measuring
 * text and projecting have fallbacks. Screen positions and sizes pass through to the canvas, with
 * optional scaling of the position for text and textures.
 */
#include "GameFramework/HUD.h"

#include "Engine/Canvas.h"
#include "GameFramework/PlayerController.h"

AHUD::AHUD()
{
	PrimaryActorTick.bCanEverTick = true;
}

void AHUD::PostRender(UCanvas* InCanvas)
{
	// Stored even when null or when the HUD is hidden, so the helpers use the latest canvas and
	// not an older one.
	Canvas = InCanvas;
	if (Canvas && bShowHUD)
	{
		DrawHUD();
	}
}

APlayerController* AHUD::GetOwningPlayerController() const
{
	return Cast<APlayerController>(GetOwner());
}

APawn* AHUD::GetOwningPawn() const
{
	const APlayerController* PC = GetOwningPlayerController();
	return PC ? PC->GetPawn() : nullptr;
}

void AHUD::DrawRect(FLinearColor RectColor, float ScreenX, float ScreenY, float ScreenW, float ScreenH)
{
	if (Canvas)
	{
		Canvas->DrawRect(RectColor, ScreenX, ScreenY, ScreenW, ScreenH);
	}
}

void AHUD::DrawText(const FString& Text, FLinearColor TextColor, float ScreenX, float ScreenY, UFont* Font, float Scale, bool bScalePosition)
{
	if (Canvas)
	{
		if (bScalePosition)
		{
			ScreenX *= Scale;
			ScreenY *= Scale;
		}
		Canvas->DrawText(Text, TextColor, ScreenX, ScreenY, Font, Scale);
	}
}

void AHUD::GetTextSize(const FString& Text, float& OutWidth, float& OutHeight, UFont* Font, float Scale) const
{
	if (Canvas)
	{
		Canvas->TextSize(Font, Text, OutWidth, OutHeight, Scale);
	}
	else
	{
		// Text can be measured outside drawing, for instance to lay it out before the first frame.
		const FVector2D Size = UCanvas::DefaultTextMeasure(Text, Font, Scale);
		OutWidth = static_cast<float>(Size.X);
		OutHeight = static_cast<float>(Size.Y);
	}
}

void AHUD::DrawTexture(UTexture* Texture, float ScreenX, float ScreenY, float ScreenW, float ScreenH, float TextureU, float TextureV, float TextureUWidth, float TextureVHeight, FLinearColor TintColor, EBlendMode BlendMode, float Scale, bool bScalePosition, float Rotation, FVector2D RotPivot)
{
	if (Canvas && Texture)
	{
		// Scale applies to the size in either case and to the position only on request: at scale
		// 2, X 100 and width 64 become 100 and 128, or 200 and 128 with bScalePosition.
		if (bScalePosition)
		{
			ScreenX *= Scale;
			ScreenY *= Scale;
		}
		Canvas->DrawTexture(Texture, ScreenX, ScreenY, ScreenW * Scale, ScreenH * Scale, TextureU, TextureV, TextureUWidth, TextureVHeight, TintColor, BlendMode);
	}
}

void AHUD::DrawLine(float StartScreenX, float StartScreenY, float EndScreenX, float EndScreenY, FLinearColor LineColor, float LineThickness)
{
	if (Canvas)
	{
		Canvas->DrawLine(StartScreenX, StartScreenY, EndScreenX, EndScreenY, LineColor, LineThickness);
	}
}

FVector AHUD::Project(FVector Location, bool bClampToZeroPlane) const
{
	return Canvas ? Canvas->Project(Location, bClampToZeroPlane) : FVector::ZeroVector;
}
