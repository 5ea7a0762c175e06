#pragma once

#include "Render/RenderFrameData.h"

#include <vector>

// The engine's basic shapes, 100 units across and centred on their origin, in the engine's frame:
// position (3), normal (3), uv (2) per vertex.
struct FShapeGeometry
{
	std::vector<float> Vertices;
	std::vector<uint32> Indices;
	int32 NumVertices() const { return static_cast<int32>(Vertices.size() / 8); }
};

FShapeGeometry BuildBasicShape(EBasicShape Shape);
// The basic sphere with fewer faces, for where it is drawn too small to show them.
FShapeGeometry BuildSphereShape(int32 Segments, int32 Rings);
