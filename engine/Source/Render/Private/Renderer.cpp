/*
 * Carries one frame from game state to frame data, and read-back pixels to PNG files. RenderFrame
 * picks a camera, then runs BeginFrame, DrawWorld, DrawCanvas and EndFrame, which share Frame,
 * ViewProjection and FrameCount; BeginFrame has to come first because it discards what the
 * previous frame gathered. SaveScreenshot gets its pixels from ReadPixels and passes them through
 * SavePNG and EncodePNG. The factory functions pick a data-only renderer or the OpenGL one.
 */
#include "Render/Renderer.h"

#include "Render/FontFace.h"

#include "Engine/Canvas.h"
#include "Engine/GameInstance.h"
#include "GameFramework/PlayerController.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "SceneGather.h"

#include <stb_image_write.h>

DEFINE_LOG_CATEGORY_STATIC(LogRender, Log, All);

FColor FRenderImage::GetPixel(int32 X, int32 Y) const
{
	if (!IsValid() || X < 0 || Y < 0 || X >= Width || Y >= Height)
	{
		return FColor(0, 0, 0, 0);
	}
	// Y is widened to 64 bits before the multiplication, so a large picture can't overflow int32.
	// Rows are tightly packed at four bytes a pixel: in a picture 10 wide, pixel (3, 2) starts at
	// byte (2 * 10 + 3) * 4 = 92.
	const uint8* P = Pixels.GetData() + (static_cast<int64>(Y) * Width + X) * 4;
	return FColor(P[0], P[1], P[2], P[3]);
}

bool FRenderImage::EncodePNG(TArray<uint8>& OutBytes) const
{
	OutBytes.Reset();
	if (!IsValid())
	{
		UE_LOG(LogRender, Warning, "Couldn't encode a %dx%d picture: it has no pixels", Width, Height);
		return false;
	}
	// The lambda captures nothing so that it converts to the plain function pointer stb expects;
	// the output array travels through Context instead.
	auto Append = [](void* Context, void* Data, int Size) {
		TArray<uint8>& Bytes = *static_cast<TArray<uint8>*>(Context);
		const uint8* Begin = static_cast<const uint8*>(Data);
		for (int i = 0; i < Size; ++i)
		{
			Bytes.Add(Begin[i]);
		}
	};
	// The last argument is the row stride in bytes. A successful return that produced no bytes
	// still counts as a failure.
	if (!stbi_write_png_to_func(Append, &OutBytes, Width, Height, 4, Pixels.GetData(), Width * 4) || OutBytes.Num() == 0)
	{
		UE_LOG(LogRender, Warning, "Couldn't encode a %dx%d picture as PNG", Width, Height);
		OutBytes.Reset();
		return false;
	}
	return true;
}

bool FRenderImage::SavePNG(const FString& Filename) const
{
	TArray<uint8> Bytes;
	if (!EncodePNG(Bytes))
	{
		UE_LOG(LogRender, Warning, "Couldn't write the picture %s", *Filename);
		return false;
	}
	// SaveArrayToFile writes through a temporary file and a rename, and logs a failure.
	return FFileHelper::SaveArrayToFile(Bytes, *Filename);
}

void IRenderer::BeginFrame()
{
	Frame = FRenderFrameData();
	// FrameCount moves only in EndFrame, so with FrameCount at 4 the frame being built is number
	// 5.
	Frame.FrameNumber = FrameCount + 1;
	Frame.Width = Width;
	Frame.Height = Height;
	// A default view stands in until DrawWorld supplies the real one, so the last frame's camera
	// never carries over.
	ViewProjection = FSceneViewProjection::Make(FMinimalViewInfo(), Width, Height);
}

void IRenderer::DrawWorld(const UWorld* World, const FMinimalViewInfo& View)
{
	ViewProjection = FSceneViewProjection::Make(View, Width, Height);
	GatherWorld(World, View, Frame);
}

void IRenderer::DrawCanvas(const UCanvas& Canvas)
{
	Frame.bHasCanvas = true;
	Frame.CanvasClipX = Canvas.ClipX;
	Frame.CanvasClipY = Canvas.ClipY;
	Frame.CanvasItems = Canvas.GetItems();
}

void IRenderer::EndFrame()
{
	++FrameCount;
}

void IRenderer::RenderFrame(UGameInstance* GameInstance, const UCanvas* Canvas, const std::function<void()>& BeforeEnd)
{
	FMinimalViewInfo View;
	// The canvas's own view wins over the player camera, so the world is drawn with the view the
	// canvas holds. With neither, the default view stays.
	if (Canvas)
	{
		View = Canvas->GetView();
	}
	else if (APlayerController* PC = GameInstance ? GameInstance->GetFirstLocalPlayerController() : nullptr; PC && PC->PlayerCameraManager)
	{
		View = PC->PlayerCameraManager->GetCameraCacheView();
	}
	BeginFrame();
	// Without a world the frame is sky and canvas only.
	DrawWorld(GameInstance ? GameInstance->GetWorld() : nullptr, View);
	if (Canvas)
	{
		DrawCanvas(*Canvas);
	}
	if (BeforeEnd)
	{
		BeforeEnd();
	}
	EndFrame();
}

bool IRenderer::SaveScreenshot(const FString& Filename)
{
	FRenderImage Image;
	if (!ReadPixels(Image))
	{
		UE_LOG(LogRender, Warning, "Couldn't take the screenshot %s: the renderer has no pixels", *Filename);
		return false;
	}
	// A relative "a.png" lands in Screenshots under the project's saved directory; an absolute
	// path is used as given.
	const FString Path = FPaths::IsRelative(Filename) ? FPaths::Combine(FPaths::ProjectSavedDir(), "Screenshots", Filename) : Filename;
	return Image.SavePNG(Path);
}

namespace
{
// -nullrhi: no window; every frame's meshes, lights, debug drawing and canvas items stay as data.
class FNullRenderer final : public IRenderer
{
public:
	FNullRenderer(int32 InWidth, int32 InHeight)
	{
		// A 0x0 request becomes 1x1, which keeps both dimensions positive for the projection.
		Width = FMath::Max(1, InWidth);
		Height = FMath::Max(1, InHeight);
	}
	bool IsNullRHI() const override { return true; }
	bool ReadPixels(FRenderImage& OutImage) override
	{
		OutImage = FRenderImage();
		return false;
	}
};
} // namespace

std::unique_ptr<IRenderer> CreateOpenGLRenderer(const FRendererOptions& Options, FString& OutError);

std::unique_ptr<IRenderer> FRenderer::CreateNull(int32 Width, int32 Height)
{
	return std::make_unique<FNullRenderer>(Width, Height);
}

std::unique_ptr<IRenderer> FRenderer::Create(bool bNullRHI, int32 Width, int32 Height, FString* OutError)
{
	FRendererOptions Options;
	Options.bNullRHI = bNullRHI;
	Options.Width = Width;
	Options.Height = Height;
	return Create(Options, OutError);
}

std::unique_ptr<IRenderer> FRenderer::Create(const FRendererOptions& Options, FString* OutError)
{
	if (OutError)
	{
		OutError->Empty();
	}
	if (Options.bNullRHI)
	{
		return CreateNull(Options.Width, Options.Height);
	}
	FString Error;
	std::unique_ptr<IRenderer> Renderer = CreateOpenGLRenderer(Options, Error);
	// Failure comes back as null with the reason in OutError; there is no fallback to the null
	// renderer.
	if (!Renderer)
	{
		UE_LOG(LogRender, Warning, "No OpenGL renderer: %s", *Error);
		if (OutError)
		{
			*OutError = Error;
		}
	}
	return Renderer;
}

bool FRenderer::InstallTextMeasure(UCanvas& Canvas)
{
	const FFontFace* Face = FFontFace::GetDefault();
	if (!Face)
	{
		return false;
	}
	// The canvas keeps the captured Face pointer, so the face must outlive it. The font argument
	// is ignored: text is measured with the default face.
	Canvas.SetTextMeasure([Face](const FString& Text, const UFont*, float Scale) { return Face->Measure(Text, Scale); });
	return true;
}
