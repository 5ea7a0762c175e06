#pragma once

#include "CoreMinimal.h"
#include "Rendering/DrawElements.h"

class FWidgetLayer;
class ISlateClipboard;

// Turns a widget layer into a picture. The engine calls PaintLayer once per frame for each viewport
// with a layer, after the HUD canvas is drawn and before the frame is shown. Every renderer keeps the
// frame's element list, so a headless run can be inspected like a drawn one.
class FSlateRenderer
{
public:
	virtual ~FSlateRenderer() = default;

	virtual bool IsNull() const = 0;
	// Lays out and paints the layer over a viewport of ViewportSize pixels and draws it on top of what
	// the frame holds (the OpenGL renderer draws into the framebuffer bound at the call).
	virtual void PaintLayer(const FWidgetLayer& Layer, const FVector2D& ViewportSize) = 0;
	const FSlateWindowElementList& GetLastDrawElements() const { return Elements; }

	// Keeps the element list only.
	static TUniquePtr<FSlateRenderer> CreateNull();
	// Draws with OpenGL in NativeContext (an SDL_GLContext, current on the calling thread while painting)
	// of NativeWindow (an SDL_Window). Null, with the reason in OutError and the log, when it cannot start.
	static TUniquePtr<FSlateRenderer> CreateOpenGL(void* NativeWindow, void* NativeContext, FString* OutError = nullptr);
	// The system clipboard (needs SDL's video subsystem, as a window has).
	static TSharedRef<ISlateClipboard> CreateSystemClipboard();

protected:
	FSlateWindowElementList Elements;
};
