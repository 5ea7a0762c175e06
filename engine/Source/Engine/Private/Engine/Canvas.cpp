/*
 * Collects a frame's 2D drawing as a list of items and turns world positions into canvas
 * positions. BeginFrame has to come first in a frame: it drops the previous items and stores the
 * view that Project reads. Each draw call then appends one item, so the list keeps call order.
 * Init sets the canvas size, which Project uses to find the centre and the focal length.
 */
#include "Engine/Canvas.h"

void UCanvas::Init(int32 InSizeX, int32 InSizeY)
{
	// At least one pixel each way, so that the clip size Project works with is never zero.
	SizeX = FMath::Max(1, InSizeX);
	SizeY = FMath::Max(1, InSizeY);
	ClipX = static_cast<float>(SizeX);
	ClipY = static_cast<float>(SizeY);
}

void UCanvas::BeginFrame(const FMinimalViewInfo& InView)
{
	Items.Reset();
	View = InView;
}

void UCanvas::K2_DrawBox(float X, float Y, float W, float H, FLinearColor Color)
{
	DrawRect(Color, X, Y, W, H);
}

void UCanvas::DrawRect(FLinearColor Color, float X, float Y, float W, float H)
{
	FCanvasItem Item;
	Item.Kind = ECanvasItemKind::Rect;
	Item.X = X;
	Item.Y = Y;
	Item.W = W;
	Item.H = H;
	Item.Color = Color;
	Items.Add(std::move(Item));
}

void UCanvas::DrawText(const FString& Text, FLinearColor Color, float X, float Y, UFont* Font, float Scale)
{
	FCanvasItem Item;
	Item.Kind = ECanvasItemKind::Text;
	Item.X = X;
	Item.Y = Y;
	// The measured size is stored with the item, using the same font and scale that it carries.
	TextSize(Font, Text, Item.W, Item.H, Scale);
	Item.Color = Color;
	Item.Text = Text;
	Item.Scale = Scale;
	Item.Font = Font;
	Items.Add(std::move(Item));
}

void UCanvas::DrawTexture(UTexture* Texture, float X, float Y, float W, float H, float U, float V, float UL, float VL, FLinearColor Tint, uint8 BlendMode)
{
	FCanvasItem Item;
	Item.Kind = ECanvasItemKind::Texture;
	Item.X = X;
	Item.Y = Y;
	Item.W = W;
	Item.H = H;
	Item.Texture = Texture;
	Item.U = U;
	Item.V = V;
	Item.UL = UL;
	Item.VL = VL;
	Item.Color = Tint;
	Item.BlendMode = BlendMode;
	Items.Add(std::move(Item));
}

void UCanvas::DrawLine(float X0, float Y0, float X1, float Y1, FLinearColor Color, float Thickness)
{
	FCanvasItem Item;
	Item.Kind = ECanvasItemKind::Line;
	Item.X = X0;
	Item.Y = Y0;
	// For a line, W and H hold the signed offset to the end point, not a size: (10, 20) to (4, 50)
	// gives W -6 and H 30.
	Item.W = X1 - X0;
	Item.H = Y1 - Y0;
	Item.Color = Color;
	Item.Thickness = Thickness;
	Items.Add(std::move(Item));
}

// Estimates 8 units per character of the widest line and 16 per line, whatever the font: "Hi\nabc"
// at scale 2 measures 48 x 64. TextSize falls back on this when no TextMeasure is set.
FVector2D UCanvas::DefaultTextMeasure(const FString& Text, const UFont* Font, float Scale)
{
	TArray<FString> Lines;
	// Passing false keeps empty lines, so a blank line still adds to the height.
	Text.ParseIntoArray(Lines, "\n", false);
	int32 Widest = 0;
	for (const FString& Line : Lines)
	{
		// Count code points, not bytes.
		int32 Count = 0;
		for (int32 i = 0; i < Line.Len(); ++i)
		{
			// UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte
			// letter counts once.
			Count += (static_cast<uint8>(Line[i]) & 0xC0) != 0x80 ? 1 : 0;
		}
		Widest = FMath::Max(Widest, Count);
	}
	// Empty text still measures one line high.
	const int32 NumLines = FMath::Max(1, Lines.Num());
	return FVector2D(8.0 * Widest * Scale, 16.0 * NumLines * Scale);
}

void UCanvas::TextSize(const UFont* Font, const FString& Text, float& OutWidth, float& OutHeight, float Scale) const
{
	const FVector2D Size = TextMeasure ? TextMeasure(Text, Font, Scale) : DefaultTextMeasure(Text, Font, Scale);
	OutWidth = static_cast<float>(Size.X);
	OutHeight = static_cast<float>(Size.Y);
}

// Returns canvas X and Y, with the forward distance in Z. With a 90 degree FOV on a 1000 x 600
// canvas the focal length is 500, so a point 100 ahead, 50 right and 25 up lands at (750, 175,
// 100).
FVector UCanvas::Project(const FVector& WorldLocation, bool bClampToZeroPlane) const
{
	// Camera space: x forward, y right, z up.
	const FVector Local = View.Rotation.UnrotateVector(WorldLocation - View.Location);
	// The clamp keeps the tangent below positive and finite. The angle spans the canvas width, and
	// the vertical axis shares the same focal length.
	const double HalfFov = FMath::DegreesToRadians(FMath::Clamp(static_cast<double>(View.FOV), 1.0, 170.0)) * 0.5;
	const double Focal = (ClipX * 0.5) / std::tan(HalfFov);
	double Depth = Local.X;
	if (Depth <= 0.0)
	{
		// At or behind the camera there is no valid projection, and dividing by the depth could
		// fail. X and Y are then just zero, so callers have to test Z > 0 before using them.
		return FVector(0.0, 0.0, bClampToZeroPlane ? 0.0 : Depth);
	}
	const double ScreenX = ClipX * 0.5 + Local.Y / Depth * Focal;
	// Canvas Y grows downwards while camera Z grows upwards, hence the minus.
	const double ScreenY = ClipY * 0.5 - Local.Z / Depth * Focal;
	return FVector(ScreenX, ScreenY, Depth);
}
