#pragma once

#include "Render/RenderFrameData.h"

class UWorld;

// Reads what the world holds for drawing into the frame: visible meshes, instances within their cull
// distance, procedural sections, lights and the debug drawing list.
void GatherWorld(const UWorld* World, const FMinimalViewInfo& View, FRenderFrameData& Frame);

// The material an element is drawn with, its parameters read through the parents.
FRenderMaterial ResolveMaterial(const UMaterialInterface* Material);

// The basic shape a static mesh draws as; false for a mesh the engine does not know.
bool BasicShapeFromName(const FString& Name, EBasicShape& OutShape);
