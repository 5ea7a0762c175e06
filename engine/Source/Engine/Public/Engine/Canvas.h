#pragma once

#include "Camera/PlayerCameraManager.h"
#include "UObject/Object.h"

#include <functional>

class UFont;
class UTexture;

enum class ECanvasItemKind : uint8
{
	Rect,
	Text,
	Texture,
	Line,
};

// One recorded canvas call, in pixels from the top left.
struct FCanvasItem
{
	ECanvasItemKind Kind = ECanvasItemKind::Rect;
	float X = 0.0f;
	float Y = 0.0f;
	float W = 0.0f;
	float H = 0.0f;
	FLinearColor Color = FLinearColor::White;
	FString Text;
	float Scale = 1.0f;
	UFont* Font = nullptr;
	UTexture* Texture = nullptr;
	float U = 0.0f;
	float V = 0.0f;
	float UL = 1.0f;
	float VL = 1.0f;
	uint8 BlendMode = 0;
	float Thickness = 0.0f;
};

// A font face; its look is the renderer's.
class UFont : public UObject
{
	GENERATED_BODY(UFont, UObject)
};

// The frame's 2-D drawing surface. It records what is drawn (a renderer replays the list; the null
// renderer only keeps it) and measures text with the installed measure.
class UCanvas : public UObject
{
	GENERATED_BODY(UCanvas, UObject)

public:
	using FTextMeasure = std::function<FVector2D(const FString& Text, const UFont* Font, float Scale)>;

	float ClipX = 1280.0f;
	float ClipY = 720.0f;
	int32 SizeX = 1280;
	int32 SizeY = 720;

	void Init(int32 InSizeX, int32 InSizeY);
	// Starts a frame: clears the list and takes the view the projection uses.
	void BeginFrame(const FMinimalViewInfo& InView);
	const FMinimalViewInfo& GetView() const { return View; }

	void K2_DrawBox(float X, float Y, float W, float H, FLinearColor Color);
	void DrawRect(FLinearColor Color, float X, float Y, float W, float H);
	void DrawText(const FString& Text, FLinearColor Color, float X, float Y, UFont* Font, float Scale);
	void DrawTexture(UTexture* Texture, float X, float Y, float W, float H, float U, float V, float UL, float VL, FLinearColor Tint, uint8 BlendMode);
	void DrawLine(float X0, float Y0, float X1, float Y1, FLinearColor Color, float Thickness);
	// Exactly the size DrawText fills at that scale.
	void TextSize(const UFont* Font, const FString& Text, float& OutWidth, float& OutHeight, float Scale = 1.0f) const;
	// Screen x, y and depth of a world point under the frame's view (horizontal field of view).
	FVector Project(const FVector& WorldLocation, bool bClampToZeroPlane = true) const;

	void SetTextMeasure(FTextMeasure InMeasure) { TextMeasure = std::move(InMeasure); }
	// A fixed measure used without a font renderer: 8 pixels per character and 16 per line at scale 1.
	static FVector2D DefaultTextMeasure(const FString& Text, const UFont* Font, float Scale);

	const TArray<FCanvasItem>& GetItems() const { return Items; }
	void ClearItems() { Items.Reset(); }

private:
	TArray<FCanvasItem> Items;
	FMinimalViewInfo View;
	FTextMeasure TextMeasure;
};
