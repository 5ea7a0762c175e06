#pragma once

#include "Render/RenderFrameData.h"
#include "Render/SceneView.h"

#include <functional>
#include <memory>

class UCanvas;
class UGameInstance;
class UWorld;

// A frame's pixels, RGBA 8 bits per channel (sRGB), rows from the top.
struct FRenderImage
{
	int32 Width = 0;
	int32 Height = 0;
	TArray<uint8> Pixels;

	bool IsValid() const { return Width > 0 && Height > 0 && Pixels.Num() == Width * Height * 4; }
	FColor GetPixel(int32 X, int32 Y) const;

	// PNG bytes of the image; false (with a warning) when it cannot be encoded.
	bool EncodePNG(TArray<uint8>& OutBytes) const;
	// Writes the PNG atomically (a temporary file, then a rename), creating the folders on the way.
	bool SavePNG(const FString& Filename) const;
};

struct FRendererOptions
{
	bool bNullRHI = false;
	int32 Width = 1280;
	int32 Height = 720;
	FString WindowTitle = "Brackenmoor";
	// A window that is never shown (screenshots only).
	bool bHiddenWindow = false;
	bool bVSync = true;
};

// Draws a frame: the world as the view sees it, then the 2-D canvas. Every renderer keeps what the
// frame was asked to draw (GetFrameData), so a headless run can be inspected like a drawn one.
class IRenderer
{
public:
	virtual ~IRenderer() = default;

	virtual bool IsNullRHI() const = 0;
	int32 GetWidth() const { return Width; }
	int32 GetHeight() const { return Height; }

	virtual void BeginFrame();
	// The world's visible primitives, lights and debug drawing, seen through View.
	virtual void DrawWorld(const UWorld* World, const FMinimalViewInfo& View);
	// The canvas's recorded items, in the order they were drawn.
	virtual void DrawCanvas(const UCanvas& Canvas);
	// Finishes the frame and shows it.
	virtual void EndFrame();
	// The last finished frame; false without pixels (the null renderer has none).
	virtual bool ReadPixels(FRenderImage& OutImage) = 0;

	// One whole frame for a game copy: its world through the canvas's view (the one the HUD projected
	// with), then the canvas, then BeforeEnd (widgets painted over everything), then the frame is shown.
	// Call it after UGameInstance::DrawHUD filled the canvas. Without a canvas the view is the first
	// local player's camera.
	void RenderFrame(UGameInstance* GameInstance, const UCanvas* Canvas, const std::function<void()>& BeforeEnd = {});

	// ReadPixels, then the PNG. A relative name goes under the saved folder's Screenshots.
	bool SaveScreenshot(const FString& Filename);

	const FRenderFrameData& GetFrameData() const { return Frame; }
	// The view and projection of the frame being drawn.
	const FSceneViewProjection& GetViewProjection() const { return ViewProjection; }
	uint64 GetFrameCount() const { return FrameCount; }
	// The world triangles the frame being drawn (or the last one) handed to the graphics driver; none without one.
	int64 GetTrianglesSent() const { return TrianglesSent; }
	// The SDL window and its OpenGL context (null for the null renderer), for the input and widget layers.
	virtual void* GetNativeWindow() const { return nullptr; }
	virtual void* GetNativeContext() const { return nullptr; }

protected:
	int32 Width = 1;
	int32 Height = 1;
	FRenderFrameData Frame;
	FSceneViewProjection ViewProjection;
	uint64 FrameCount = 0;
	int64 TrianglesSent = 0;
};

struct FRenderer
{
	// The null renderer for bNullRHI, else an OpenGL 3.3 window. Null (with the reason in OutError and
	// the log) when no window or context could be made; the caller may then fall back to -nullrhi.
	static std::unique_ptr<IRenderer> Create(bool bNullRHI, int32 Width, int32 Height, FString* OutError = nullptr);
	static std::unique_ptr<IRenderer> Create(const FRendererOptions& Options, FString* OutError = nullptr);
	// The null renderer; never fails.
	static std::unique_ptr<IRenderer> CreateNull(int32 Width, int32 Height);
	// Makes the canvas measure text with the face the OpenGL renderer draws (FFontFace), so measured
	// and drawn text agree; without the font the canvas keeps its fixed measure.
	static bool InstallTextMeasure(UCanvas& Canvas);
};
