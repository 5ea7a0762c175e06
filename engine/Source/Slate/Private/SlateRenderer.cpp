/*
 * Turns a widget layer into draw elements and draws them through Dear ImGui on OpenGL, or just
 * collects them in the null renderer. In each frame the layer is painted first, then the fonts are
 * looked up, the atlas texture is refreshed if needed, and the elements are drawn in list order.
 * Each OpenGL renderer has its own ImGui context and font texture but shares the process-wide
 * atlas, so it makes its context current while it works and restores the previous one afterwards.
 * A clipboard based on SDL is created here too.
 */
#include "Rendering/SlateRenderer.h"

#include "Framework/Application/WidgetLayer.h"
#include "SlateFontCache.h"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

DEFINE_LOG_CATEGORY_STATIC(LogSlateRenderer, Log, All);

namespace
{
// Still paints the layer, so layout and the element list are produced without a window or graphics
// context.
class FNullSlateRenderer : public FSlateRenderer
{
public:
	bool IsNull() const override { return true; }
	void PaintLayer(const FWidgetLayer& Layer, const FVector2D& ViewportSize) override { Layer.Paint(ViewportSize, Elements); }
};

ImU32 ToImColor(const FLinearColor& C)
{
	// The frame target is sRGB: linear colours go in unchanged and the target converts them.
	return ImGui::ColorConvertFloat4ToU32(ImVec4(FMath::Clamp(C.R, 0.0f, 1.0f), FMath::Clamp(C.G, 0.0f, 1.0f), FMath::Clamp(C.B, 0.0f, 1.0f), FMath::Clamp(C.A, 0.0f, 1.0f)));
}

// Dear ImGui draws our element list: one context per renderer, the shared font atlas, the OpenGL3
// backend for the actual drawing. ImGui's own widgets and input are never used.
class FOpenGLSlateRenderer : public FSlateRenderer
{
public:
	// The OpenGL context is made current first because the backend's shutdown deletes OpenGL
	// objects, and the backend must stop before its ImGui context is destroyed. The window and
	// OpenGL context therefore have to outlive the renderer. If Init failed before creating an
	// ImGui context, there is nothing to release.
	~FOpenGLSlateRenderer() override
	{
		if (Context)
		{
			ImGuiContext* Previous = ImGui::GetCurrentContext();
			SDL_GL_MakeCurrent(Window, GLContext);
			ImGui::SetCurrentContext(Context);
			ImGui_ImplOpenGL3_Shutdown();
			ImGui::DestroyContext(Context);
			// The previous context is restored unless it was the one just destroyed, which would
			// leave a dangling pointer.
			ImGui::SetCurrentContext(Previous == Context ? nullptr : Previous);
		}
	}

	bool Init(SDL_Window* InWindow, SDL_GLContext InContext, FString& OutError)
	{
		Window = InWindow;
		GLContext = InContext;
		if (!Window || !GLContext)
		{
			OutError = "there is no window or OpenGL context";
			return false;
		}
		if (SDL_GL_MakeCurrent(Window, GLContext) != 0)
		{
			OutError = FString::Printf("the OpenGL context cannot be made current (%s)", SDL_GetError());
			return false;
		}
		ImGuiContext* Previous = ImGui::GetCurrentContext();
		// An atlas passed in is shared: ImGui doesn't free it with the context, so the font cache
		// remains its owner.
		Context = ImGui::CreateContext(&FSlateFontCache::Get().GetAtlas());
		ImGui::SetCurrentContext(Context);
		ImGuiIO& IO = ImGui::GetIO();
		// Null file names stop ImGui from writing its settings and log files.
		IO.IniFilename = nullptr;
		IO.LogFilename = nullptr;
		// Device objects are created now and not at the first frame, so a failure is reported by
		// Init and the font texture id can be read just below.
		const bool bOk = ImGui_ImplOpenGL3_Init("#version 330 core") && ImGui_ImplOpenGL3_CreateDeviceObjects();
		FontTexture = FSlateFontCache::Get().GetAtlas().TexID;
		UploadedGeneration = FSlateFontCache::Get().GetGeneration();
		ImGui::SetCurrentContext(Previous);
		if (!bOk)
		{
			OutError = "Dear ImGui's OpenGL3 backend did not start";
			return false;
		}
		return true;
	}

	bool IsNull() const override { return false; }

	void PaintLayer(const FWidgetLayer& Layer, const FVector2D& ViewportSize) override
	{
		// Layout measures text, which may add font sizes to the atlas: it runs before the ImGui frame.
		Layer.Paint(ViewportSize, Elements);
		// The layer has been painted by now, so its layout is up to date even when nothing is
		// drawn.
		if (Elements.GetElements().IsEmpty() || ViewportSize.X < 1.0 || ViewportSize.Y < 1.0)
		{
			return;
		}
		TArray<std::pair<ImFont*, float>> Fonts;
		for (const FSlateDrawElement& E : Elements.GetElements())
		{
			float Scale = 1.0f;
			// MakeText has already measured its text with this font, so the lookup finds an
			// existing size. A rebuild in this loop would invalidate the pointers gathered so far.
			ImFont* Font = E.Kind == FSlateDrawElement::EKind::Text ? FSlateFontCache::Get().GetFont(E.Font, Scale) : nullptr;
			Fonts.Add({Font, Scale});
		}

		ImGuiContext* Previous = ImGui::GetCurrentContext();
		// The backend keeps its state in the current ImGui context, so this must come before the
		// texture calls below.
		ImGui::SetCurrentContext(Context);
		FSlateFontCache& Cache = FSlateFontCache::Get();
		if (UploadedGeneration != Cache.GetGeneration())
		{
			ImGui_ImplOpenGL3_DestroyFontsTexture();
			ImGui_ImplOpenGL3_CreateFontsTexture();
			FontTexture = Cache.GetAtlas().TexID;
			UploadedGeneration = Cache.GetGeneration();
		}
		// Other renderers share the atlas and set their own texture in it.
		Cache.GetAtlas().SetTexID(FontTexture);

		ImGuiIO& IO = ImGui::GetIO();
		IO.DisplaySize = ImVec2(float(ViewportSize.X), float(ViewportSize.Y));
		IO.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
		// ImGui expects a positive time step; a fixed one will do, as the drawing below doesn't
		// depend on time.
		IO.DeltaTime = 1.0f / 60.0f;
		ImGui_ImplOpenGL3_NewFrame();
		ImGui::NewFrame();
		ImDrawList* List = ImGui::GetForegroundDrawList();
		const TArray<FSlateDrawElement>& All = Elements.GetElements();
		// LayerId is not looked at here, so elements that belong on top must already come later in
		// the list.
		for (int32 I = 0; I < All.Num(); ++I)
		{
			const FSlateDrawElement& E = All[I];
			List->PushClipRect(ImVec2(E.ClipRect.Left, E.ClipRect.Top), ImVec2(E.ClipRect.Right, E.ClipRect.Bottom), true);
			if (E.Kind == FSlateDrawElement::EKind::Box)
			{
				List->AddRectFilled(ImVec2(E.Rect.Left, E.Rect.Top), ImVec2(E.Rect.Right, E.Rect.Bottom), ToImColor(E.Color));
			}
			else if (ImFont* Font = Fonts[I].first)
			{
				const std::string& S = E.Text.ToStdString();
				// Font size times scale gives back the requested size, for example 96 * 1.25 = 120
				// pixels.
				List->AddText(Font, Font->FontSize * Fonts[I].second, ImVec2(E.Rect.Left, E.Rect.Top), ToImColor(E.Color), S.data(), S.data() + S.size());
			}
			List->PopClipRect();
		}
		ImGui::Render();
		ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
		ImGui::SetCurrentContext(Previous);
	}

private:
	SDL_Window* Window = nullptr;
	SDL_GLContext GLContext = nullptr;
	ImGuiContext* Context = nullptr;
	ImTextureID FontTexture = nullptr;
	uint64 UploadedGeneration = 0;
};

class FSDLClipboard : public ISlateClipboard
{
public:
	void SetText(const FString& Text) override
	{
		if (SDL_SetClipboardText(*Text) != 0)
		{
			UE_LOG(LogSlateRenderer, Warning, "Couldn't copy to the clipboard: %s", SDL_GetError());
		}
	}
	FString GetText() const override
	{
		char* Text = SDL_GetClipboardText();
		// SDL allocates the returned string, so it is copied before being freed; null becomes an
		// empty string.
		FString Out(Text ? Text : "");
		SDL_free(Text);
		return Out;
	}
};
} // namespace

TUniquePtr<FSlateRenderer> FSlateRenderer::CreateNull()
{
	return MakeUnique<FNullSlateRenderer>();
}

// Returns null on failure and logs the reason. OutError may be null and is written only on
// failure.
TUniquePtr<FSlateRenderer> FSlateRenderer::CreateOpenGL(void* NativeWindow, void* NativeContext, FString* OutError)
{
	auto Renderer = MakeUnique<FOpenGLSlateRenderer>();
	FString Reason;
	if (!Renderer->Init(static_cast<SDL_Window*>(NativeWindow), static_cast<SDL_GLContext>(NativeContext), Reason))
	{
		UE_LOG(LogSlateRenderer, Warning, "Widgets are not drawn: %s", *Reason);
		if (OutError)
		{
			*OutError = Reason;
		}
		return nullptr;
	}
	return Renderer;
}

TSharedRef<ISlateClipboard> FSlateRenderer::CreateSystemClipboard()
{
	return MakeShared<FSDLClipboard>();
}
