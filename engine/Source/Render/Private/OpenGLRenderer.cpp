/*
 * Draws a frame's meshes, debug lines, debug strings and canvas items with OpenGL 3.3 into an
 * offscreen sRGB target, then copies that to an SDL window. Init must succeed first; after it a
 * frame runs BeginFrame, DrawWorld, DrawCanvas, EndFrame, and drawing outside an open frame is
 * ignored. Meshes are cut into pieces, culled, grouped by the lights that reach them and drawn
 * with a shader variant made for that number of lights. Canvas work is queued as quads and sent
 * when texture or blending changes. Uploaded sections and textures are cached by object address
 * and given back in EndFrame when they go unused.
 */
#include "BasicShapes.h"
#include "Components/PrimitiveComponent.h"
#include "Components/ProceduralMeshComponent.h"
#include "Engine/Canvas.h"
#include "Engine/Texture2D.h"
#include "GameFramework/HUD.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Render/FontFace.h"
#include "Render/Renderer.h"
#include "UObject/WeakObjectPtr.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

DEFINE_LOG_CATEGORY_STATIC(LogOpenGL, Log, All);

namespace
{
// Light sets travel as bit masks in the low 16 bits of a piece's sort key, with the level of
// detail right above them. Raising this count means moving LodShift and CoarseBit in DrawMeshes as
// well.
constexpr int32 MaxPointLights = 16;

// The sun's and the sky's intensities as the template level gives them (10 and 1) come out near 1.
constexpr float SunScale = 0.1f;
constexpr float SkyScale = 0.5f;
// A 60 cd lamp lights its centre about as strongly as the sun.
constexpr float CandelaScale = 1.0f / 60.0f;

// A mat4 attribute takes four locations and a mat3 three, so the instance data fills 3 to 6 and 7
// to 9; CreateMesh sets up exactly these. World positions are relative to the view origin, which
// is why the fragment shader adds uViewOrigin back before it tiles the ground.
const char* MeshVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in mat4 aModel;
layout(location = 7) in mat3 aNormalMatrix;
uniform mat4 uViewProj;
out vec3 vRel;
out vec3 vNormal;
out vec2 vUV;
void main()
{
	vec4 World = aModel * vec4(aPos, 1.0);
	vRel = World.xyz;
	vNormal = aNormalMatrix * aNormal;
	vUV = aUV;
	gl_Position = uViewProj * World;
}
)";

// The fragment shader is made per shading, per ground feature and per number of point lights, each
// fixed when it is compiled: llvmpipe runs every branch and every loop step for every pixel, so what a
// draw does not use must not be in its shader at all. A light adds nothing beyond its radius, so each
// draw gets only the lights that reach it.
const char* MeshFragmentShader = R"(
in vec3 vRel;
in vec3 vNormal;
in vec2 vUV;
uniform vec4 uColor;
uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform float uTileMetres;
uniform float uFarMix;
uniform float uVariety;
uniform vec3 uViewOrigin;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSkyUpper;
uniform vec3 uSkyLower;
#if NUM_POINTS > 0
uniform vec3 uPointPos[NUM_POINTS];
uniform vec3 uPointColor[NUM_POINTS];
uniform float uPointRadius[NUM_POINTS];
#endif
out vec4 oColor;

vec3 Lighting(vec3 N)
{
	vec3 L = mix(uSkyLower, uSkyUpper, clamp(N.z * 0.5 + 0.5, 0.0, 1.0));
	L += uSunColor * max(dot(N, -uSunDir), 0.0);
#if NUM_POINTS > 0
	for (int i = 0; i < NUM_POINTS; ++i)
	{
		vec3 D = uPointPos[i] - vRel;
		float Dist = length(D);
		float X = Dist / max(uPointRadius[i], 1.0);
		X *= X;
		float Window = clamp(1.0 - X * X, 0.0, 1.0);
		float Atten = Window * Window / (1.0 + Dist * Dist / 90000.0);
		L += uPointColor[i] * Atten * max(dot(N, D / max(Dist, 0.001)), 0.0);
	}
#endif
	return L;
}

void main()
{
#if SHADING == 1
#if HAS_TEX0
	vec4 T = texture(uTex0, vUV) * uColor;
#else
	vec4 T = uColor;
#endif
	if (T.a < 0.5)
	{
		discard;
	}
	oColor = vec4(T.rgb, 1.0);
#else
	vec3 N = normalize(vNormal);
	vec4 Base = uColor;
#if SHADING == 2
	// The ground tiles in world space; its UVs only count cells.
	vec2 UV = (vRel.xy + uViewOrigin.xy) / (max(uTileMetres, 0.01) * 100.0);
	vec3 G = vec3(1.0);
#if HAS_TEX0
	G = texture(uTex0, UV).rgb;
#if FAR_MIX
	G = mix(G, texture(uTex0, UV * 0.23).rgb, uFarMix * smoothstep(1500.0, 9000.0, length(vRel)));
#endif
#if VARIETY
	G *= 1.0 + uVariety * (texture(uTex0, UV * 0.061 + 0.37).g - 0.5) * 0.5;
#endif
#endif
#if HAS_TEX1
	G = mix(G, texture(uTex1, UV * 0.5).rgb, clamp((1.0 - N.z) * 3.0, 0.0, 1.0));
#endif
	Base.rgb *= G;
#endif
	oColor = vec4(Base.rgb * Lighting(N), Base.a);
#endif
}
)";

// Only passes its inputs on: the geometry shader that follows needs clip-space ends to widen the
// segment in pixels.
const char* LineVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in float aThickness;
uniform mat4 uViewProj;
out vec4 gColor;
out float gThickness;
void main()
{
	gColor = aColor;
	gThickness = aThickness;
	gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Core profile lines are one pixel wide: each segment becomes a quad its thickness wide on screen,
// first cut at the near side so an end behind the camera does not flip it.
const char* LineGeometryShader = R"(#version 330 core
layout(lines) in;
layout(triangle_strip, max_vertices = 4) out;
in vec4 gColor[];
in float gThickness[];
uniform vec2 uViewportSize;
out vec4 vColor;
void main()
{
	const float Near = 0.001;
	vec4 A = gl_in[0].gl_Position;
	vec4 B = gl_in[1].gl_Position;
	if (A.w < Near && B.w < Near)
	{
		return;
	}
	if (A.w < Near)
	{
		A = mix(A, B, (Near - A.w) / (B.w - A.w));
	}
	else if (B.w < Near)
	{
		B = mix(B, A, (Near - B.w) / (A.w - B.w));
	}
	vec2 Dir = (B.xy / B.w - A.xy / A.w) * uViewportSize;
	float Len = length(Dir);
	vec2 Perp = Len > 0.0001 ? vec2(-Dir.y, Dir.x) / Len : vec2(0.0, 1.0);
	vec2 Offset = Perp * max(gThickness[0], 1.0) / uViewportSize;
	vColor = gColor[0];
	gl_Position = vec4(A.xy + Offset * A.w, A.zw);
	EmitVertex();
	gl_Position = vec4(A.xy - Offset * A.w, A.zw);
	EmitVertex();
	vColor = gColor[1];
	gl_Position = vec4(B.xy + Offset * B.w, B.zw);
	EmitVertex();
	gl_Position = vec4(B.xy - Offset * B.w, B.zw);
	EmitVertex();
	EndPrimitive();
}
)";

const char* LineFragmentShader = R"(#version 330 core
in vec4 vColor;
out vec4 oColor;
void main()
{
	oColor = vColor;
}
)";

// Canvas positions count from the top left with Y downwards, while clip space has Y upwards, hence
// the flipped second term. On a 1280 x 720 canvas (320, 180) lands at (-0.5, 0.5).
const char* CanvasVertexShader = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform vec2 uCanvasSize;
out vec2 vUV;
out vec4 vColor;
void main()
{
	vUV = aUV;
	vColor = aColor;
	gl_Position = vec4(aPos.x / uCanvasSize.x * 2.0 - 1.0, 1.0 - aPos.y / uCanvasSize.y * 2.0, 0.0, 1.0);
}
)";

// With uAlphaOnly the red channel of a one-channel texture becomes the alpha of a white texel, so
// the vertex colour alone gives the tint. Glyphs use this, and so do plain rectangles and lines
// through the atlas's white block.
const char* CanvasFragmentShader = R"(#version 330 core
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
uniform bool uAlphaOnly;
out vec4 oColor;
void main()
{
	vec4 T = texture(uTex, vUV);
	if (uAlphaOnly)
	{
		T = vec4(1.0, 1.0, 1.0, T.r);
	}
	oColor = T * vColor;
}
)";

// Returns 0 on failure with the driver's log in OutError. The log buffer starts zeroed and one
// byte is held back, so the text is terminated even when the log is cut short.
GLuint CompileShader(GLenum Type, const char* Source, FString& OutError)
{
	const GLuint Shader = glCreateShader(Type);
	glShaderSource(Shader, 1, &Source, nullptr);
	glCompileShader(Shader);
	GLint Ok = 0;
	glGetShaderiv(Shader, GL_COMPILE_STATUS, &Ok);
	if (!Ok)
	{
		char Log[2048] = {};
		glGetShaderInfoLog(Shader, sizeof(Log) - 1, nullptr, Log);
		OutError = FString::Printf("a shader did not compile: %s", Log);
		glDeleteShader(Shader);
		return 0;
	}
	return Shader;
}

// Each stage is compiled only if the one before succeeded, so OutError keeps the first failure.
// The geometry stage is optional: Geometry is 0 both when no source was given and when it failed,
// and the test below tells the two apart by GeometrySource.
GLuint LinkProgram(const char* VertexSource, const char* FragmentSource, FString& OutError, const char* GeometrySource = nullptr)
{
	const GLuint Vertex = CompileShader(GL_VERTEX_SHADER, VertexSource, OutError);
	const GLuint Fragment = Vertex ? CompileShader(GL_FRAGMENT_SHADER, FragmentSource, OutError) : 0;
	const GLuint Geometry = Fragment && GeometrySource ? CompileShader(GL_GEOMETRY_SHADER, GeometrySource, OutError) : 0;
	if (!Vertex || !Fragment || (GeometrySource && !Geometry))
	{
		// A failed geometry stage has already deleted itself, and OpenGL ignores the name 0, so
		// these two calls cover each way of getting here.
		glDeleteShader(Vertex);
		glDeleteShader(Fragment);
		return 0;
	}
	const GLuint Program = glCreateProgram();
	glAttachShader(Program, Vertex);
	glAttachShader(Program, Fragment);
	if (Geometry)
	{
		glAttachShader(Program, Geometry);
	}
	glLinkProgram(Program);
	// Shaders attached to a program are merely marked by this and go away together with the
	// program, so the caller has one name to look after.
	glDeleteShader(Vertex);
	glDeleteShader(Fragment);
	glDeleteShader(Geometry);
	GLint Ok = 0;
	glGetProgramiv(Program, GL_LINK_STATUS, &Ok);
	if (!Ok)
	{
		char Log[2048] = {};
		glGetProgramInfoLog(Program, sizeof(Log) - 1, nullptr, Log);
		OutError = FString::Printf("a shader program did not link: %s", Log);
		glDeleteProgram(Program);
		return 0;
	}
	return Program;
}

// Per instance: a model matrix to view-origin-relative world space and its normal matrix.
struct FInstanceGpu
{
	// Twenty-five tightly packed floats, both matrices column by column. The struct is copied into
	// the instance buffer as it is, and CreateMesh takes its stride and offsets from it, so field
	// order and types are part of the vertex format.
	float Model[16];
	float Normal[9];
};

void MakeInstance(const FTransform& Transform, const FVector& Origin, FInstanceGpu& Out)
{
	const FQuat Rotation = Transform.GetRotation();
	const FVector Scale = Transform.GetScale3D();
	// Subtracted in double precision before anything becomes a float. With the origin at X =
	// 10,000,000 an object at 10,000,000.25 keeps its 0.25, whereas a float of that size moves in
	// steps of 1.
	const FVector Location = Transform.GetLocation() - Origin;
	const FVector Axes[3] = {Rotation.RotateVector(FVector(1, 0, 0)), Rotation.RotateVector(FVector(0, 1, 0)), Rotation.RotateVector(FVector(0, 0, 1))};
	const double S[3] = {Scale.X, Scale.Y, Scale.Z};
	for (int32 Col = 0; Col < 3; ++Col)
	{
		const FVector Column = Axes[Col] * S[Col];
		Out.Model[Col * 4 + 0] = static_cast<float>(Column.X);
		Out.Model[Col * 4 + 1] = static_cast<float>(Column.Y);
		Out.Model[Col * 4 + 2] = static_cast<float>(Column.Z);
		Out.Model[Col * 4 + 3] = 0.0f;
		// The inverse transpose of R*S is R*S^-1; a flattened axis keeps a huge but finite factor.
		const double Inverse = std::fabs(S[Col]) > 1e-8 ? 1.0 / S[Col] : 1e8;
		// A column scaled by 2 gets a normal factor of 0.5, which keeps normals upright on a
		// stretched surface. Their length does not matter, since the lit shaders normalise after
		// interpolation.
		const FVector NormalColumn = Axes[Col] * Inverse;
		Out.Normal[Col * 3 + 0] = static_cast<float>(NormalColumn.X);
		Out.Normal[Col * 3 + 1] = static_cast<float>(NormalColumn.Y);
		Out.Normal[Col * 3 + 2] = static_cast<float>(NormalColumn.Z);
	}
	Out.Model[12] = static_cast<float>(Location.X);
	Out.Model[13] = static_cast<float>(Location.Y);
	Out.Model[14] = static_cast<float>(Location.Z);
	Out.Model[15] = 1.0f;
}

// A run of a mesh's triangles that lie together, with a sphere around them in the mesh's space.
struct FMeshCluster
{
	// Counted in indices, not triangles or bytes: divide by 3 to reach the triangle's entry in the
	// mesh's Planes, multiply by the index size for a buffer offset.
	GLsizei FirstIndex = 0;
	GLsizei NumIndices = 0;
	FVector Centre;
	double Radius = 0.0;
	// The largest perimeter over area among its triangles (infinite when one has no area).
	double Sliver = 0.0;
	// A version with every other row of a lattice's inner corners folded onto the row before, and how
	// far its surface strays from the full one; none for meshes that are no lattice.
	GLsizei CoarseFirst = 0;
	// The coarse indices lie behind the full lists in the same index buffer and name the same
	// vertices, so choosing the version costs just another offset and count.
	GLsizei CoarseCount = 0;
	// Infinite until CoarsenLattice has measured it, so a cluster that was never coarsened cannot
	// pass the half-pixel test in DrawMeshes.
	double CoarseError = std::numeric_limits<double>::infinity();
};

// Per triangle of a clustered mesh: the unit normal of its front and its front's offset from the
// cluster's centre, so that the distance of a point in front is Dot(Normal, Point - Centre) - Offset;
// and a ball around it (the centre again relative to the cluster's).
struct FTrianglePlane
{
	float Normal[3];
	float Offset;
	float Centroid[3];
	float Reach;
};

// A mesh vertex as uploaded: position, normal, texture coordinate.
constexpr size_t VertexFloats = 8;

FVector VertexPosition(const std::vector<float>& Vertices, uint32 Index)
{
	const float* At = &Vertices[Index * VertexFloats];
	return FVector(At[0], At[1], At[2]);
}

// Sorts a mesh's triangles into a grid over its ground plan (keeping their order within a cell), so
// that the pieces out of view are skipped and each piece is lit only by the lights that reach it.
std::vector<FMeshCluster> ClusterTriangles(const std::vector<float>& Vertices, std::vector<uint32>& Indices)
{
	// An average to aim for, not a limit; a dense spot may put far more into one cell.
	constexpr size_t TrianglesPerCell = 256;
	const size_t NumTriangles = Indices.size() / 3;
	if (NumTriangles == 0)
	{
		return {};
	}
	auto Corner = [&](uint32 Index, int32 Axis) { return static_cast<double>(Vertices[Index * VertexFloats + Axis]); };
	// The bounds come from indexed corners alone, so vertices that no triangle uses do not stretch
	// the grid.
	double Min[2] = {Corner(Indices[0], 0), Corner(Indices[0], 1)};
	double Max[2] = {Min[0], Min[1]};
	for (const uint32 Index : Indices)
	{
		for (int32 Axis = 0; Axis < 2; ++Axis)
		{
			Min[Axis] = std::min(Min[Axis], Corner(Index, Axis));
			Max[Axis] = std::max(Max[Axis], Corner(Index, Axis));
		}
	}
	// The grid is square, so its side is the root of the wanted number of cells: 10,000 triangles
	// give sqrt(39.06) = 6.25, thus 6 x 6 cells of about 278 triangles. A small mesh stays one
	// cell, and 16 x 16 is the most.
	const int32 Cells = std::clamp(static_cast<int32>(std::lround(std::sqrt(static_cast<double>(NumTriangles) / TrianglesPerCell))), 1, 16);
	std::vector<int32> CellOf(NumTriangles, 0);
	std::vector<size_t> CellCount(static_cast<size_t>(Cells) * Cells, 0);
	for (size_t Tri = 0; Tri < NumTriangles && Cells > 1; ++Tri)
	{
		int32 Cell[2];
		for (int32 Axis = 0; Axis < 2; ++Axis)
		{
			const double Mid = (Corner(Indices[Tri * 3], Axis) + Corner(Indices[Tri * 3 + 1], Axis) + Corner(Indices[Tri * 3 + 2], Axis)) / 3.0;
			const double Span = Max[Axis] - Min[Axis];
			// A triangle goes where the mean of its corners lies, so it belongs to one cell even
			// if it crosses a border. A mean on the far edge would compute as Cells and is clamped
			// back; a mesh without extent on this axis uses index 0 rather than dividing by zero.
			Cell[Axis] = Span > 0.0 ? std::clamp(static_cast<int32>((Mid - Min[Axis]) / Span * Cells), 0, Cells - 1) : 0;
		}
		CellOf[Tri] = Cell[1] * Cells + Cell[0];
	}
	for (size_t Tri = 0; Tri < NumTriangles; ++Tri)
	{
		++CellCount[CellOf[Tri]];
	}
	// Running totals for a counting sort: Next[Cell] is the slot of the cell's first triangle.
	// Counts of 2, 0, 3 give starts of 0, 2, 2.
	std::vector<size_t> Next(CellCount.size(), 0);
	for (size_t Cell = 1; Cell < CellCount.size(); ++Cell)
	{
		Next[Cell] = Next[Cell - 1] + CellCount[Cell - 1];
	}
	std::vector<FMeshCluster> Clusters;
	// The ranges must be taken now, while Next still holds the starts; the copy loop below moves
	// each entry on to the end of its cell. Empty cells get no cluster, so a cluster has at least
	// one triangle.
	for (size_t Cell = 0; Cell < CellCount.size(); ++Cell)
	{
		if (CellCount[Cell] > 0)
		{
			FMeshCluster& Cluster = Clusters.emplace_back();
			Cluster.FirstIndex = static_cast<GLsizei>(Next[Cell] * 3);
			Cluster.NumIndices = static_cast<GLsizei>(CellCount[Cell] * 3);
		}
	}
	std::vector<uint32> Sorted(Indices.size());
	for (size_t Tri = 0; Tri < NumTriangles; ++Tri)
	{
		const size_t To = Next[CellOf[Tri]]++ * 3;
		std::copy_n(Indices.begin() + static_cast<std::ptrdiff_t>(Tri * 3), 3, Sorted.begin() + static_cast<std::ptrdiff_t>(To));
	}
	Indices.swap(Sorted);
	for (FMeshCluster& Cluster : Clusters)
	{
		FVector Low(Corner(Indices[Cluster.FirstIndex], 0), Corner(Indices[Cluster.FirstIndex], 1), Corner(Indices[Cluster.FirstIndex], 2));
		FVector High = Low;
		for (GLsizei i = Cluster.FirstIndex; i < Cluster.FirstIndex + Cluster.NumIndices; ++i)
		{
			const FVector P(Corner(Indices[i], 0), Corner(Indices[i], 1), Corner(Indices[i], 2));
			Low = FVector(std::min(Low.X, P.X), std::min(Low.Y, P.Y), std::min(Low.Z, P.Z));
			High = FVector(std::max(High.X, P.X), std::max(High.Y, P.Y), std::max(High.Z, P.Z));
		}
		// The sphere goes round the bounding box, through its corners. That is looser than the
		// tightest sphere but is sure to hold the vertices, which is what culling and light
		// selection need.
		Cluster.Centre = (Low + High) * 0.5;
		Cluster.Radius = (High - Low).Size() * 0.5;
	}
	return Clusters;
}

// The planes of a clustered mesh's triangles from the positions as uploaded, and each cluster's sliver
// figure. Seen through the one reflection to OpenGL, a triangle faces the side from which its corners
// run clockwise in the engine's frame.
std::vector<FTrianglePlane> FacePlanes(const std::vector<float>& Vertices, const std::vector<uint32>& Indices, std::vector<FMeshCluster>& Clusters)
{
	// Entry i describes the triangle at indices 3i to 3i + 2, so this has to run while Indices
	// holds just the full triangles, in their final order.
	std::vector<FTrianglePlane> Planes(Indices.size() / 3);
	auto Corner = [&](uint32 Index) { return VertexPosition(Vertices, Index); };
	for (FMeshCluster& Cluster : Clusters)
	{
		Cluster.Sliver = 0.0;
		for (GLsizei i = Cluster.FirstIndex; i < Cluster.FirstIndex + Cluster.NumIndices; i += 3)
		{
			const FVector A = Corner(Indices[i]), B = Corner(Indices[i + 1]), C = Corner(Indices[i + 2]);
			const FVector Cross = FVector::CrossProduct(B - A, C - A);
			const double Twice = Cross.Size();
			FTrianglePlane& Plane = Planes[i / 3];
			if (!(Twice > 0.0) || !std::isfinite(Twice))
			{
				// No side to face: its cluster is never taken as turned away.
				Plane = {};
				// Once infinite, the figure stays so through the later std::max calls, and
				// TurnedAway gives up on the whole cluster.
				Cluster.Sliver = std::numeric_limits<double>::infinity();
				continue;
			}
			// Cross has the length Twice, so this both normalises it and turns it round. Corners
			// (0,0,0), (1,0,0), (0,1,0) have the cross product (0,0,1) and therefore the front
			// (0,0,-1).
			const FVector Normal = Cross * (-1.0 / Twice);
			const FVector Centroid = (A + B + C) / 3.0;
			// Rounded up a little, so that the ball in single precision still holds the corners.
			const double Reach = std::max({(A - Centroid).Size(), (B - Centroid).Size(), (C - Centroid).Size()}) * 1.0001 + 0.01;
			const FVector Rel = Centroid - Cluster.Centre;
			// Offset and centroid are taken from the cluster's centre, so the floats stay small
			// and precise even when the mesh lies far from its own origin.
			Plane = {{static_cast<float>(Normal.X), static_cast<float>(Normal.Y), static_cast<float>(Normal.Z)}, static_cast<float>(FVector::DotProduct(Normal, A - Cluster.Centre)), {static_cast<float>(Rel.X), static_cast<float>(Rel.Y), static_cast<float>(Rel.Z)}, static_cast<float>(Reach)};
			const double Perimeter = (B - A).Size() + (C - B).Size() + (A - C).Size();
			// Perimeter over area has the unit of one over length and grows as triangles get
			// thinner or smaller. A right triangle with legs of 100 has 341.4 / 5000 = 0.068. The
			// largest value stands for the whole cluster in FacingMargin.
			Cluster.Sliver = std::max(Cluster.Sliver, Perimeter / (Twice * 0.5));
		}
	}
	return Planes;
}

// Ground is a lattice: corner (Row, Column) at Row * Columns + Column, every triangle within one cell.
// Returns the number of columns, or 0 when the mesh is not one.
int32 LatticeColumns(const std::vector<float>& Vertices, const std::vector<uint32>& Indices)
{
	constexpr size_t Stride = VertexFloats;
	const size_t NumVertices = Vertices.size() / Stride;
	if (Indices.size() < 6)
	{
		return 0;
	}
	// The row length is guessed as the smallest index step above 1 along a triangle's edge. In a
	// lattice 5 wide whose diagonals join corners 6 apart, the steps are 1, 5 and 6, so the guess
	// is 5. The second pass then tests the guess on each edge.
	uint32 Columns = 0;
	for (size_t i = 0; i < Indices.size(); ++i)
	{
		// The next corner of the same triangle, wrapping at its end: for i = 5 the partner is 5 -
		// 2 + 0 = 3.
		const uint32 A = Indices[i], B = Indices[i - i % 3 + (i + 1) % 3];
		const uint32 Step = A > B ? A - B : B - A;
		if (Step > 1 && (Columns == 0 || Step < Columns))
		{
			Columns = Step;
		}
	}
	// The vertices must fill whole rows, and with fewer than three rows or columns there would be
	// no inner corner to fold.
	if (Columns < 3 || NumVertices % Columns != 0 || NumVertices / Columns < 3)
	{
		return 0;
	}
	for (size_t i = 0; i < Indices.size(); ++i)
	{
		const uint32 A = Indices[i], B = Indices[i - i % 3 + (i + 1) % 3];
		const uint32 Low = std::min(A, B), High = std::max(A, B);
		const uint32 Step = High - Low;
		// The remainder test rejects an edge that runs from the end of one row to the start of the
		// next: with 5 columns, indices 4 and 5 differ by 1 but are no neighbours.
		const bool bAcross = Step == 1 && High % Columns != 0;
		const bool bAlong = Step == Columns || (Step == Columns + 1 && High % Columns != 0) || (Step == Columns - 1 && Low % Columns != 0);
		if (!bAcross && !bAlong)
		{
			return 0;
		}
	}
	// The rows lie side by side on the ground plan.
	const float StepX = Vertices[Columns * Stride] - Vertices[0];
	const float StepY = Vertices[Columns * Stride + 1] - Vertices[1];
	// Compared exactly: each corner must lie at the same ground step from the one a row before.
	// Seen from above, a corner is then midway between its neighbours in the rows around it, which
	// CoarsenLattice relies on when it measures how far folding moves the surface.
	for (size_t V = Columns; V < NumVertices; ++V)
	{
		if (Vertices[V * Stride] - Vertices[(V - Columns) * Stride] != StepX || Vertices[V * Stride + 1] - Vertices[(V - Columns) * Stride + 1] != StepY)
		{
			return 0;
		}
	}
	return static_cast<int32>(Columns);
}

// For each cluster of a lattice, its triangles with each odd row's inner corners (those no other
// cluster and no edge of the lattice uses) folded onto the corner one row before; the triangles that
// fold flat are left out. A corner of another cluster never moves, so neighbours meet without gaps.
std::vector<std::vector<uint32>> CoarsenLattice(const std::vector<float>& Vertices, const std::vector<uint32>& Indices, int32 Columns, std::vector<FMeshCluster>& Clusters)
{
	const uint32 NumVertices = static_cast<uint32>(Vertices.size() / VertexFloats);
	const uint32 Rows = NumVertices / static_cast<uint32>(Columns);
	// -1 marks a vertex that no triangle uses, -2 one that several clusters share, and another
	// value the one cluster it belongs to. Once a vertex is -2 it stays so.
	std::vector<int32> Owner(NumVertices, -1);
	for (size_t c = 0; c < Clusters.size(); ++c)
	{
		for (GLsizei i = Clusters[c].FirstIndex; i < Clusters[c].FirstIndex + Clusters[c].NumIndices; ++i)
		{
			int32& Of = Owner[Indices[i]];
			Of = Of == -1 || Of == static_cast<int32>(c) ? static_cast<int32>(c) : -2;
		}
	}
	auto Corner = [&](uint32 V) { return VertexPosition(Vertices, V); };
	std::vector<std::vector<uint32>> Coarse(Clusters.size());
	for (size_t c = 0; c < Clusters.size(); ++c)
	{
		double Error = 0.0;
		auto Fold = [&](uint32 V) {
			const uint32 Row = V / Columns, Column = V % Columns;
			// A corner folds only from an odd row inside the lattice, when this cluster alone uses
			// both it and its target. The target must be the cluster's own because GetSectionMesh
			// gives each cluster private vertices and can renumber just those it touched.
			if (Row % 2 == 0 || Row + 1 >= Rows || Column == 0 || Column + 1 == static_cast<uint32>(Columns) || Owner[V] != static_cast<int32>(c) || Owner[V - Columns] != static_cast<int32>(c) || Owner[V + Columns] == -1)
			{
				return V;
			}
			// Its place now lies on the edge between the corners before and after it.
			Error = std::max(Error, (Corner(V) - (Corner(V - Columns) + Corner(V + Columns)) * 0.5).Size());
			return V - Columns;
		};
		for (GLsizei i = Clusters[c].FirstIndex; i < Clusters[c].FirstIndex + Clusters[c].NumIndices; i += 3)
		{
			const uint32 A = Fold(Indices[i]), B = Fold(Indices[i + 1]), C = Fold(Indices[i + 2]);
			// In a lattice 5 wide where 7 and 8 both fold, they go to 2 and 3: triangle (2, 8, 7)
			// becomes (2, 3, 2) and is dropped, while (7, 13, 12) becomes (2, 13, 12) and now
			// spans two rows.
			if (A != B && B != C && A != C)
			{
				Coarse[c].insert(Coarse[c].end(), {A, B, C});
			}
		}
		// The largest stray of a folded corner, in the mesh's units. When nothing could fold it is
		// 0 and the coarse list has the same triangles as the full one.
		Clusters[c].CoarseError = Error;
	}
	return Coarse;
}

struct FCanvasVertex
{
	// Uploaded as raw bytes: the attribute pointers set in Init expect position at float 0,
	// texture coordinate at 2 and colour at 4.
	float X, Y, U, V, R, G, B, A;
};

struct FLineVertex
{
	// Uploaded as raw bytes too, with position at float 0, colour at 3 and thickness at 7, as Init
	// declares them.
	float X, Y, Z, R, G, B, A, Thickness;
};

// Glyph pictures of the canvas face, each made at the exact scale it is drawn at and kept in one
// texture; when the texture is full it starts again empty (after what was queued has been drawn). A
// white block in its corner lets the canvas's plain rectangles and lines join the text's batches.
struct FGlyphAtlas
{
	static constexpr int32 Size = 1024;
	static constexpr int32 WhiteSize = 2;
	// Between the block's texels, so that any of them is read.
	static constexpr float WhiteUV = static_cast<float>(WhiteSize / 2) / static_cast<float>(Size);

	// Texture coordinates of the picture's box, then its size and its offset from the glyph's
	// place in whole pixels. AddText adds the offset to the place Layout gave.
	struct FEntry
	{
		float U0 = 0.0f, V0 = 0.0f, U1 = 0.0f, V1 = 0.0f;
		int32 Width = 0, Height = 0, OffsetX = 0, OffsetY = 0;
	};

	GLuint Texture = 0;
	std::unordered_map<uint64, FEntry> Entries;
	// Pictures are packed in shelves: ShelfX is the next free column, ShelfY the shelf's top row,
	// and ShelfHeight the tallest picture on it so far plus a one-texel gap. A new shelf starts
	// below that height.
	int32 ShelfX = 0;
	int32 ShelfY = 0;
	int32 ShelfHeight = 0;

	void Create()
	{
		glGenTextures(1, &Texture);
		glBindTexture(GL_TEXTURE_2D, Texture);
		std::vector<uint8> Empty(static_cast<size_t>(Size) * Size, 0);
		for (int32 Y = 0; Y < WhiteSize; ++Y)
		{
			std::fill_n(Empty.begin() + static_cast<std::ptrdiff_t>(Y) * Size, WhiteSize, uint8(255));
		}
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, Size, Size, 0, GL_RED, GL_UNSIGNED_BYTE, Empty.data());
		glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
		Clear();
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	}
	void Clear()
	{
		// The texels are left as they are; forgetting the entries is enough, since new pictures
		// overwrite them. Packing starts at column 3 with a shelf at least 3 high, so the 2 x 2
		// white block is never written over and plain rectangles still work after a restart.
		Entries.clear();
		ShelfX = ShelfHeight = WhiteSize + 1;
		ShelfY = 0;
	}
	static uint64 KeyOf(int32 Glyph, float Scale)
	{
		// The key holds the scale's exact bits, with no tolerance: two scales that differ in the
		// last bit get separate pictures, and the size drawn is always the size made.
		uint32 Bits = 0;
		std::memcpy(&Bits, &Scale, sizeof(Bits));
		return (static_cast<uint64>(static_cast<uint32>(Glyph)) << 32) | Bits;
	}
	const FEntry* Find(int32 Glyph, float Scale) const
	{
		const auto It = Entries.find(KeyOf(Glyph, Scale));
		return It == Entries.end() ? nullptr : &It->second;
	}
	// Null when the picture does not fit the space left.
	const FEntry* Add(int32 Glyph, float Scale, const FFontFace::FGlyphPicture& Picture)
	{
		if (Picture.Width + 1 > Size || Picture.Height + 1 > Size)
		{
			return nullptr;
		}
		// The row is used up. At ShelfX = 1000 a picture 30 wide would need 1031 columns, so it
		// goes to column 0 of a new shelf.
		if (ShelfX + Picture.Width + 1 > Size)
		{
			ShelfX = 0;
			ShelfY += ShelfHeight;
			ShelfHeight = 0;
		}
		if (ShelfY + Picture.Height + 1 > Size)
		{
			return nullptr;
		}
		glBindTexture(GL_TEXTURE_2D, Texture);
		// Picture rows are packed with one byte per texel. Under the default alignment of 4 a row
		// 7 wide would be read as 8 bytes and the picture would shear; the default is put back for
		// the uploads elsewhere.
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
		glTexSubImage2D(GL_TEXTURE_2D, 0, ShelfX, ShelfY, Picture.Width, Picture.Height, GL_RED, GL_UNSIGNED_BYTE, Picture.Alpha.GetData());
		glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
		const float Inv = 1.0f / static_cast<float>(Size);
		FEntry Entry;
		Entry.U0 = ShelfX * Inv;
		Entry.V0 = ShelfY * Inv;
		Entry.U1 = (ShelfX + Picture.Width) * Inv;
		Entry.V1 = (ShelfY + Picture.Height) * Inv;
		Entry.Width = Picture.Width;
		Entry.Height = Picture.Height;
		Entry.OffsetX = Picture.OffsetX;
		Entry.OffsetY = Picture.OffsetY;
		ShelfX += Picture.Width + 1;
		ShelfHeight = FMath::Max(ShelfHeight, Picture.Height + 1);
		// Elements of an unordered_map do not move when others are added, so the pointer holds
		// until Clear.
		return &(Entries[KeyOf(Glyph, Scale)] = Entry);
	}
};

class FOpenGLRenderer final : public IRenderer
{
public:
	// Also the way out after a failed Init, so Shutdown has to cope with a renderer that is only
	// partly set up.
	~FOpenGLRenderer() override { Shutdown(); }

	bool Init(const FRendererOptions& Options, FString& OutError);
	bool IsNullRHI() const override { return false; }
	void BeginFrame() override;
	void DrawWorld(const UWorld* World, const FMinimalViewInfo& View) override;
	void DrawCanvas(const UCanvas& Canvas) override;
	void EndFrame() override;
	bool ReadPixels(FRenderImage& OutImage) override;
	void* GetNativeWindow() const override { return Window; }
	void* GetNativeContext() const override { return Context; }

private:
	struct FGpuMesh
	{
		GLuint Vao = 0;
		GLuint Vbo = 0;
		GLuint Ebo = 0;
		// Counts the full triangles only. For a section the index buffer is longer, because the
		// coarse versions follow.
		GLsizei NumIndices = 0;
		// Only for procedural sections; a basic shape is one piece inside its 100 cm cube.
		std::vector<FMeshCluster> Clusters;
		std::vector<FTrianglePlane> Planes;
	};
	struct FSectionEntry
	{
		// The cache key is a bare address, which another object may take over later. The weak
		// pointer shows whether the entry still belongs to the object that is asking.
		TWeakObjectPtr<UPrimitiveComponent> Component;
		uint64 Revision = 0;
		FGpuMesh Mesh;
		uint64 LastUsedFrame = 0;
	};
	struct FTextureEntry
	{
		TWeakObjectPtr<UTexture> Texture;
		int32 Version = -1;
		GLuint Name = 0;
		uint64 LastUsedFrame = 0;
	};
	struct FMeshUniforms
	{
		// GetMeshProgram fills these by position, so the order here must match its list. A variant
		// that does not use a uniform has -1 there, which glUniform calls ignore.
		GLint ViewProj, Color, Tex0, Tex1, TileMetres, FarMix, Variety, ViewOrigin;
		GLint SunDir, SunColor, SkyUpper, SkyLower, PointPos, PointColor, PointRadius;
	};
	struct FMeshProgram
	{
		GLuint Program = 0;
		FMeshUniforms U = {};
		// Stamp of the last mesh pass whose shared uniforms this program received. Stamps in use
		// start at 1, so a fresh program never counts as up to date.
		uint64 Pass = 0;
	};
	// What one pass over the meshes shares: the view, the sun and sky, the lights nearest the camera.
	struct FMeshPass
	{
		uint64 Stamp = 0;
		float ViewProj[16] = {};
		float Origin[3] = {};
		float SunDir[3] = {0.0f, 0.0f, -1.0f};
		float SunColor[3] = {};
		float SkyUpper[3] = {};
		float SkyLower[3] = {};
		// Six planes of the view volume as (x, y, z, w) on positions relative to the view origin.
		// They are not normalised, so whoever tests against them must take the length into
		// account.
		double Planes[6][4] = {};
		int32 NumPoints = 0;
		float PointPos[MaxPointLights * 3] = {};
		float PointColor[MaxPointLights * 3] = {};
		float PointRadius[MaxPointLights] = {};
		FVector PointCentre[MaxPointLights];
		// The distance beyond which the light adds nothing, kept in double next to PointCentre for
		// culling; PointRadius is the raw value the shader gets.
		double PointReach[MaxPointLights] = {};
	};

	void Shutdown();
	bool CreateTargets(FString& OutError);
	void CreateMesh(FGpuMesh& Mesh, const float* Vertices, int32 NumVertices, const uint32* Indices, int32 NumIndices);
	void DestroyMesh(FGpuMesh& Mesh);
	const FGpuMesh* GetSectionMesh(const FMeshDraw& Draw);
	GLuint GetTexture(UTexture* Texture);
	const FMeshProgram* GetMeshProgram(uint32 Key, FString* OutError = nullptr);
	void BeginMeshPass();
	bool IsSphereVisible(const FVector& Centre, double Radius) const;
	uint32 LightsReaching(const FVector& Centre, double Radius) const;
	const FMeshProgram* UseMeshProgram(uint32 Key, uint32 LightMask);
	void DrawMeshes(bool bTranslucent);
	void DrawDebugLines();
	void DrawDebugStrings();
	void AddQuad(float X0, float Y0, float X1, float Y1, float U0, float V0, float U1, float V1, const FLinearColor& Color);
	void AddText(const FString& Text, float X, float Y, float Scale, const FLinearColor& Color);
	void SetCanvasBatch(GLuint Texture, bool bAlphaOnly, uint8 BlendMode);
	void FlushCanvas();
	void BeginCanvas(float ClipX, float ClipY);
	void EndCanvas();
	void CollectGarbage();

	SDL_Window* Window = nullptr;
	SDL_GLContext Context = nullptr;
	bool bVideoStarted = false;
	GLuint Framebuffer = 0;
	GLuint ColorBuffer = 0;
	GLuint DepthBuffer = 0;
	// Holds failed variants as well, with Program 0. Pointers handed out stay valid while others
	// are added, since unordered_map does not move its elements.
	std::unordered_map<uint32, FMeshProgram> MeshPrograms;
	FMeshPass Pass;
	GLuint LineProgram = 0;
	GLuint CanvasProgram = 0;
	GLint LineViewProj = -1;
	GLint LineViewportU = -1;
	GLint CanvasSizeU = -1;
	GLint CanvasTexU = -1;
	GLint CanvasAlphaOnlyU = -1;
	// Indexed by the value of EBasicShape, so the enum's order and this size belong together.
	FGpuMesh Shapes[5];
	// The sphere with a quarter and a sixteenth of its faces.
	FGpuMesh SphereLods[2];
	GLuint InstanceBuffer = 0;
	GLuint LineVao = 0;
	GLuint LineVbo = 0;
	GLuint CanvasVao = 0;
	GLuint CanvasVbo = 0;
	// Two triangles for each four canvas vertices: llvmpipe shades a shared corner once.
	GLuint CanvasEbo = 0;
	// Number of indices already in CanvasEbo. They follow one fixed pattern, so the buffer is
	// written again only when a batch needs more.
	size_t CanvasQuadIndices = 0;
	GLuint WhiteTexture = 0;
	FGlyphAtlas Glyphs;
	const FFontFace* Font = nullptr;
	bool bWarnedNoFont = false;
	TArray<FFontFace::FGlyphPlace> GlyphScratch;
	std::map<std::pair<const UPrimitiveComponent*, int32>, FSectionEntry> SectionCache;
	std::unordered_map<const UTexture*, FTextureEntry> TextureCache;
	std::vector<FInstanceGpu> InstanceScratch;
	std::vector<FInstanceGpu> InstanceGroup;
	// One entry per visible piece. The first number is the sort key: lights in bits 0 to 15,
	// sphere level of detail in bits 16 and 17, coarse flag in bit 20. The second is the number of
	// the transform or the cluster.
	std::vector<std::pair<uint32, int32>> PieceScratch;
	std::vector<GLsizei> CountScratch;
	std::vector<const void*> OffsetScratch;
	// Four corners a quad, its triangles (0, 1, 2) and (0, 2, 3).
	std::vector<FCanvasVertex> CanvasVertices;
	// Texture, alpha mode and blending that the vertices now in CanvasVertices are to be drawn
	// with. Change them through SetCanvasBatch, which first draws what is queued under the old
	// values.
	GLuint BatchTexture = 0;
	bool bBatchAlphaOnly = false;
	uint8 BatchBlend = BLEND_Translucent;
	bool bFrameOpen = false;
};

bool FOpenGLRenderer::Init(const FRendererOptions& Options, FString& OutError)
{
	Width = FMath::Clamp(Options.Width, 1, 8192);
	Height = FMath::Clamp(Options.Height, 1, 8192);
	if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
	{
		OutError = FString::Printf("SDL could not start its video: %s", SDL_GetError());
		return false;
	}
	bVideoStarted = true;
	// SDL reads these attributes when the window and context are created, so they must be set
	// before both; the reset drops what earlier code in the process may have asked for.
	SDL_GL_ResetAttributes();
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
	const Uint32 Flags = SDL_WINDOW_OPENGL | (Options.bHiddenWindow ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
	Window = SDL_CreateWindow(*Options.WindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, Width, Height, Flags);
	if (!Window)
	{
		OutError = FString::Printf("SDL could not open a window (video driver %s): %s", SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "none", SDL_GetError());
		return false;
	}
	Context = SDL_GL_CreateContext(Window);
	if (!Context)
	{
		OutError = FString::Printf("no OpenGL 3.3 core context: %s", SDL_GetError());
		return false;
	}
	if (SDL_GL_MakeCurrent(Window, Context) != 0)
	{
		OutError = FString::Printf("the OpenGL context could not be made current: %s", SDL_GetError());
		return false;
	}
	// Epoxy reports the version as major times ten plus minor, so 3.3 is 33.
	if (epoxy_gl_version() < 33)
	{
		OutError = FString::Printf("OpenGL %d.%d is below 3.3", epoxy_gl_version() / 10, epoxy_gl_version() % 10);
		return false;
	}
	// Pacing is the loop's; a missing vsync is no failure.
	SDL_GL_SetSwapInterval(Options.bVSync ? 1 : 0);

	if (!CreateTargets(OutError))
	{
		return false;
	}
	// The plainest mesh shader is made now so that a driver that cannot compile them fails at start.
	const bool bMeshShaders = GetMeshProgram(0, &OutError) != nullptr;
	// Each program is tried only if the one before exists. One test of CanvasProgram therefore
	// covers the three steps, and OutError still holds the first failure.
	LineProgram = bMeshShaders ? LinkProgram(LineVertexShader, LineFragmentShader, OutError, LineGeometryShader) : 0;
	CanvasProgram = LineProgram ? LinkProgram(CanvasVertexShader, CanvasFragmentShader, OutError) : 0;
	if (!CanvasProgram)
	{
		return false;
	}
	LineViewProj = glGetUniformLocation(LineProgram, "uViewProj");
	LineViewportU = glGetUniformLocation(LineProgram, "uViewportSize");
	CanvasSizeU = glGetUniformLocation(CanvasProgram, "uCanvasSize");
	CanvasTexU = glGetUniformLocation(CanvasProgram, "uTex");
	CanvasAlphaOnlyU = glGetUniformLocation(CanvasProgram, "uAlphaOnly");

	// Must come before the first CreateMesh, which records this buffer's name in each vertex
	// array.
	glGenBuffers(1, &InstanceBuffer);
	for (int32 i = 0; i < 5; ++i)
	{
		const FShapeGeometry Geometry = BuildBasicShape(static_cast<EBasicShape>(i));
		CreateMesh(Shapes[i], Geometry.Vertices.data(), Geometry.NumVertices(), Geometry.Indices.data(), static_cast<int32>(Geometry.Indices.size()));
	}
	for (int32 Lod = 0; Lod < 2; ++Lod)
	{
		// The full sphere is 32 by 16; these are 16 by 8 and 8 by 4. DrawMeshes numbers its levels
		// with 0 for the full sphere, so level 1 is entry 0 here.
		const FShapeGeometry Geometry = BuildSphereShape(16 >> Lod, 8 >> Lod);
		CreateMesh(SphereLods[Lod], Geometry.Vertices.data(), Geometry.NumVertices(), Geometry.Indices.data(), static_cast<int32>(Geometry.Indices.size()));
	}

	glGenVertexArrays(1, &LineVao);
	glGenBuffers(1, &LineVbo);
	glBindVertexArray(LineVao);
	glBindBuffer(GL_ARRAY_BUFFER, LineVbo);
	glEnableVertexAttribArray(0);
	glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(FLineVertex), reinterpret_cast<void*>(0));
	glEnableVertexAttribArray(1);
	glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(FLineVertex), reinterpret_cast<void*>(3 * sizeof(float)));
	glEnableVertexAttribArray(2);
	glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, sizeof(FLineVertex), reinterpret_cast<void*>(7 * sizeof(float)));

	glGenVertexArrays(1, &CanvasVao);
	glGenBuffers(1, &CanvasVbo);
	glGenBuffers(1, &CanvasEbo);
	glBindVertexArray(CanvasVao);
	// The index buffer binding is stored in the vertex array that is bound. FlushCanvas counts on
	// that: it binds CanvasVao and then fills the index buffer without binding it again.
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, CanvasEbo);
	glBindBuffer(GL_ARRAY_BUFFER, CanvasVbo);
	glEnableVertexAttribArray(0);
	glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(FCanvasVertex), reinterpret_cast<void*>(0));
	glEnableVertexAttribArray(1);
	glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(FCanvasVertex), reinterpret_cast<void*>(2 * sizeof(float)));
	glEnableVertexAttribArray(2);
	glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(FCanvasVertex), reinterpret_cast<void*>(4 * sizeof(float)));
	glBindVertexArray(0);

	const uint8 White[4] = {255, 255, 255, 255};
	glGenTextures(1, &WhiteTexture);
	glBindTexture(GL_TEXTURE_2D, WhiteTexture);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, White);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

	// May be null when no font is installed. That is no failure of Init; AddText checks for it and
	// leaves the text out.
	Font = FFontFace::GetDefault();
	Glyphs.Create();

	// Setup calls above are not checked one by one. OpenGL holds on to an error until it is asked,
	// so one query here catches a failure in any of them.
	if (const GLenum Error = glGetError(); Error != GL_NO_ERROR)
	{
		OutError = FString::Printf("OpenGL reported error 0x%x while starting", static_cast<uint32>(Error));
		return false;
	}
	UE_LOG(LogOpenGL, Display, "OpenGL renderer: %s, %s (video driver %s), %dx%d", reinterpret_cast<const char*>(glGetString(GL_RENDERER)), reinterpret_cast<const char*>(glGetString(GL_VERSION)), SDL_GetCurrentVideoDriver(), Width, Height);
	return true;
}

bool FOpenGLRenderer::CreateTargets(FString& OutError)
{
	// The frame is drawn into an sRGB target of our own: blending happens on linear colours, and a
	// screenshot reads the same pixels whatever the window system gives.
	glGenFramebuffers(1, &Framebuffer);
	glGenRenderbuffers(1, &ColorBuffer);
	glGenRenderbuffers(1, &DepthBuffer);
	glBindRenderbuffer(GL_RENDERBUFFER, ColorBuffer);
	glRenderbufferStorage(GL_RENDERBUFFER, GL_SRGB8_ALPHA8, Width, Height);
	glBindRenderbuffer(GL_RENDERBUFFER, DepthBuffer);
	glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, Width, Height);
	glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer);
	glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, ColorBuffer);
	glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, DepthBuffer);
	// Asked while the framebuffer is still bound, because the check looks at the current binding.
	// The default framebuffer is then restored whether or not the target turned out complete.
	const GLenum Status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	if (Status != GL_FRAMEBUFFER_COMPLETE)
	{
		OutError = FString::Printf("the %dx%d frame target is incomplete (0x%x)", Width, Height, static_cast<uint32>(Status));
		return false;
	}
	return true;
}

// Records the buffers and the whole attribute layout in one vertex array, so drawing needs to bind
// just that. Vertices holds eight floats per vertex, and the indices are 32-bit.
void FOpenGLRenderer::CreateMesh(FGpuMesh& Mesh, const float* Vertices, int32 NumVertices, const uint32* Indices, int32 NumIndices)
{
	glGenVertexArrays(1, &Mesh.Vao);
	glGenBuffers(1, &Mesh.Vbo);
	glGenBuffers(1, &Mesh.Ebo);
	glBindVertexArray(Mesh.Vao);
	glBindBuffer(GL_ARRAY_BUFFER, Mesh.Vbo);
	glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(NumVertices) * 8 * sizeof(float), Vertices, GL_STATIC_DRAW);
	glEnableVertexAttribArray(0);
	glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(0));
	glEnableVertexAttribArray(1);
	glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
	glEnableVertexAttribArray(2);
	glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(6 * sizeof(float)));
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, Mesh.Ebo);
	glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(NumIndices) * sizeof(uint32), Indices, GL_STATIC_DRAW);
	// Every mesh reads its instances from the one stream buffer.
	glBindBuffer(GL_ARRAY_BUFFER, InstanceBuffer);
	// A matrix attribute is set up one column per location. The divisor of 1 makes it advance per
	// instance instead of per vertex. The vertex array remembers the buffer's name, not its
	// contents, so refilling InstanceBuffer before each draw is enough.
	for (int32 Col = 0; Col < 4; ++Col)
	{
		glEnableVertexAttribArray(3 + Col);
		glVertexAttribPointer(3 + Col, 4, GL_FLOAT, GL_FALSE, sizeof(FInstanceGpu), reinterpret_cast<void*>(offsetof(FInstanceGpu, Model) + Col * 4 * sizeof(float)));
		glVertexAttribDivisor(3 + Col, 1);
	}
	for (int32 Col = 0; Col < 3; ++Col)
	{
		glEnableVertexAttribArray(7 + Col);
		glVertexAttribPointer(7 + Col, 3, GL_FLOAT, GL_FALSE, sizeof(FInstanceGpu), reinterpret_cast<void*>(offsetof(FInstanceGpu, Normal) + Col * 3 * sizeof(float)));
		glVertexAttribDivisor(7 + Col, 1);
	}
	glBindVertexArray(0);
	Mesh.NumIndices = NumIndices;
}

void FOpenGLRenderer::DestroyMesh(FGpuMesh& Mesh)
{
	glDeleteVertexArrays(1, &Mesh.Vao);
	glDeleteBuffers(1, &Mesh.Vbo);
	glDeleteBuffers(1, &Mesh.Ebo);
	// Puts the names back to 0. Callers take a Vao of 0 to mean there is no mesh, and a second
	// delete would do nothing.
	Mesh = FGpuMesh();
}

void FOpenGLRenderer::Shutdown()
{
	// OpenGL objects can be deleted only while their context is current, so they go first, then
	// the context, then its window, and SDL's video last. Each handle is cleared as it goes, so a
	// second call does nothing.
	if (Context && Window)
	{
		SDL_GL_MakeCurrent(Window, Context);
		for (auto& Pair : SectionCache)
		{
			DestroyMesh(Pair.second.Mesh);
		}
		SectionCache.clear();
		for (auto& Pair : TextureCache)
		{
			glDeleteTextures(1, &Pair.second.Name);
		}
		TextureCache.clear();
		for (FGpuMesh& Mesh : Shapes)
		{
			// Shapes that Init did not get to have no vertex array and are passed over.
			if (Mesh.Vao)
			{
				DestroyMesh(Mesh);
			}
		}
		for (FGpuMesh& Mesh : SphereLods)
		{
			if (Mesh.Vao)
			{
				DestroyMesh(Mesh);
			}
		}
		glDeleteBuffers(1, &InstanceBuffer);
		glDeleteVertexArrays(1, &LineVao);
		glDeleteBuffers(1, &LineVbo);
		glDeleteVertexArrays(1, &CanvasVao);
		glDeleteBuffers(1, &CanvasVbo);
		glDeleteBuffers(1, &CanvasEbo);
		glDeleteTextures(1, &WhiteTexture);
		glDeleteTextures(1, &Glyphs.Texture);
		for (auto& Pair : MeshPrograms)
		{
			glDeleteProgram(Pair.second.Program);
		}
		MeshPrograms.clear();
		glDeleteProgram(LineProgram);
		glDeleteProgram(CanvasProgram);
		glDeleteFramebuffers(1, &Framebuffer);
		glDeleteRenderbuffers(1, &ColorBuffer);
		glDeleteRenderbuffers(1, &DepthBuffer);
	}
	if (Context)
	{
		SDL_GL_DeleteContext(Context);
		Context = nullptr;
	}
	if (Window)
	{
		SDL_DestroyWindow(Window);
		Window = nullptr;
	}
	if (bVideoStarted)
	{
		SDL_QuitSubSystem(SDL_INIT_VIDEO);
		bVideoStarted = false;
	}
}

const FOpenGLRenderer::FGpuMesh* FOpenGLRenderer::GetSectionMesh(const FMeshDraw& Draw)
{
	const FProcMeshSection& Section = *Draw.Section;
	const auto Key = std::make_pair(Draw.Component, Draw.ElementIndex);
	// Creates an empty entry on first use; its Vao of 0 then fails the match below and the mesh is
	// built.
	FSectionEntry& Entry = SectionCache[Key];
	Entry.LastUsedFrame = Frame.FrameNumber;
	// A component freed and another made at the same address reads as stale, never as a match.
	if (Entry.Mesh.Vao && Entry.Revision == Section.Revision && Entry.Component.Get() == Draw.Component)
	{
		return &Entry.Mesh;
	}
	if (Entry.Mesh.Vao)
	{
		DestroyMesh(Entry.Mesh);
	}
	const int32 NumVertices = Section.Vertices.Num();
	// Normals or texture coordinates are used only when there is one for each vertex. Otherwise
	// the section gets upward normals or zero coordinates instead of reading past the shorter
	// array.
	const bool bNormals = Section.Normals.Num() == NumVertices;
	const bool bUVs = Section.UV0.Num() == NumVertices;
	std::vector<float> Vertices;
	Vertices.reserve(static_cast<size_t>(NumVertices) * 8);
	for (int32 i = 0; i < NumVertices; ++i)
	{
		const FVector& P = Section.Vertices[i];
		const FVector N = bNormals ? Section.Normals[i] : FVector(0.0, 0.0, 1.0);
		const FVector2D UV = bUVs ? Section.UV0[i] : FVector2D(0.0, 0.0);
		for (const double Value : {P.X, P.Y, P.Z, N.X, N.Y, N.Z, UV.X, UV.Y})
		{
			Vertices.push_back(static_cast<float>(Value));
		}
	}
	std::vector<uint32> Indices;
	Indices.reserve(Section.Triangles.Num());
	// The bound drops one or two indices left over at the end, so the list stays a multiple of
	// three.
	for (int32 i = 0; i + 2 < Section.Triangles.Num(); i += 3)
	{
		const int32 A = Section.Triangles[i], B = Section.Triangles[i + 1], C = Section.Triangles[i + 2];
		// A triangle naming a vertex that does not exist is dropped here, once. The clustering,
		// lattice and packing steps below index the vertex array with no checks of their own.
		if (A >= 0 && B >= 0 && C >= 0 && A < NumVertices && B < NumVertices && C < NumVertices)
		{
			Indices.push_back(static_cast<uint32>(A));
			Indices.push_back(static_cast<uint32>(B));
			Indices.push_back(static_cast<uint32>(C));
		}
	}
	std::vector<FMeshCluster> Clusters = ClusterTriangles(Vertices, Indices);
	// Lattice detection and coarsening read row and column out of the vertex numbers, so both must
	// finish before the packing below renumbers the vertices.
	const int32 Columns = LatticeColumns(Vertices, Indices);
	std::vector<std::vector<uint32>> Coarse = Columns > 0 ? CoarsenLattice(Vertices, Indices, Columns, Clusters) : std::vector<std::vector<uint32>>(Clusters.size());
	// Each piece gets its vertices in one run of its own (a vertex shared by two pieces is stored twice):
	// llvmpipe shades every vertex between a draw's lowest and highest index.
	std::vector<float> Packed;
	Packed.reserve(Vertices.size());
	// Maps an old vertex number to its packed one for the piece at hand; -1 means not stored yet.
	// Touched lists the slots to reset, so a piece costs time by its own size and not by the whole
	// mesh's.
	std::vector<int64> NewIndex(static_cast<size_t>(NumVertices), -1);
	for (size_t c = 0; c < Clusters.size(); ++c)
	{
		const FMeshCluster& Cluster = Clusters[c];
		std::vector<uint32> Touched;
		for (GLsizei i = Cluster.FirstIndex; i < Cluster.FirstIndex + Cluster.NumIndices; ++i)
		{
			uint32& Index = Indices[i];
			if (NewIndex[Index] < 0)
			{
				NewIndex[Index] = static_cast<int64>(Packed.size() / 8);
				Packed.insert(Packed.end(), Vertices.begin() + static_cast<std::ptrdiff_t>(Index) * 8, Vertices.begin() + static_cast<std::ptrdiff_t>(Index) * 8 + 8);
				Touched.push_back(Index);
			}
			Index = static_cast<uint32>(NewIndex[Index]);
		}
		// Must run before the map is reset. Coarse triangles name just corners of their own piece,
		// which Fold makes sure of, so each lookup finds a packed vertex.
		for (uint32& Index : Coarse[c])
		{
			Index = static_cast<uint32>(NewIndex[Index]);
		}
		for (const uint32 Index : Touched)
		{
			NewIndex[Index] = -1;
		}
	}
	// Runs after packing, because Indices now name packed vertices, and before the coarse lists
	// are appended, so that there is one plane per full triangle.
	Entry.Mesh.Planes = FacePlanes(Packed, Indices, Clusters);
	const GLsizei FullIndices = static_cast<GLsizei>(Indices.size());
	// The coarse lists are appended in cluster order, so those of neighbouring clusters follow
	// each other just as the full ones do. DrawMeshes relies on that when it joins ranges.
	for (size_t c = 0; c < Clusters.size(); ++c)
	{
		Clusters[c].CoarseFirst = static_cast<GLsizei>(Indices.size());
		Clusters[c].CoarseCount = static_cast<GLsizei>(Coarse[c].size());
		Indices.insert(Indices.end(), Coarse[c].begin(), Coarse[c].end());
	}
	CreateMesh(Entry.Mesh, Packed.data(), static_cast<int32>(Packed.size() / 8), Indices.data(), static_cast<int32>(Indices.size()));
	// CreateMesh stored the length with the coarse lists included; the full count replaces it.
	Entry.Mesh.NumIndices = FullIndices;
	Entry.Mesh.Clusters = std::move(Clusters);
	Entry.Revision = Section.Revision;
	Entry.Component = const_cast<UPrimitiveComponent*>(Draw.Component);
	return &Entry.Mesh;
}

GLuint FOpenGLRenderer::GetTexture(UTexture* Texture)
{
	const UTexture2D* Texture2D = Cast<UTexture2D>(Texture);
	const FTexturePlatformData* Data = Texture2D ? Texture2D->GetPlatformData() : nullptr;
	// Returns 0 for a texture that cannot be used: not two-dimensional, without pixel data, or not
	// four bytes per pixel in one of these two layouts. Callers then draw without it.
	if (!Data || Data->Mips.Num() == 0 || (Data->PixelFormat != PF_B8G8R8A8 && Data->PixelFormat != PF_R8G8B8A8))
	{
		return 0;
	}
	FTextureEntry& Entry = TextureCache[Texture];
	Entry.LastUsedFrame = Frame.FrameNumber;
	// ResourceVersion tells whether the pixels uploaded earlier are still current. When just the
	// version differs, the same texture name is filled again.
	if (Entry.Name && Entry.Version == Texture->ResourceVersion && Entry.Texture.Get() == Texture)
	{
		return Entry.Name;
	}
	if (!Entry.Name)
	{
		glGenTextures(1, &Entry.Name);
	}
	Entry.Texture = Texture;
	Entry.Version = Texture->ResourceVersion;
	glBindTexture(GL_TEXTURE_2D, Entry.Name);
	const GLenum Format = Data->PixelFormat == PF_B8G8R8A8 ? GL_BGRA : GL_RGBA;
	// An sRGB format makes the sampler return linear colours, which the lighting and the blending
	// work on.
	const GLint Internal = Texture->SRGB ? GL_SRGB8_ALPHA8 : GL_RGBA8;
	// Each level must halve the one before; the chain stops at the first that does not (or is short).
	int32 Levels = 0;
	for (int32 Level = 0; Level < Data->Mips.Num(); ++Level)
	{
		const FTexture2DMipMap& Mip = Data->Mips[Level];
		// For a texture 256 wide, level 3 must be 32 wide. The lower bound of 1 is for long, thin
		// textures whose short side runs out first.
		const int32 ExpectX = FMath::Max(1, Data->Mips[0].SizeX >> Level);
		const int32 ExpectY = FMath::Max(1, Data->Mips[0].SizeY >> Level);
		if (Mip.SizeX != ExpectX || Mip.SizeY != ExpectY || Mip.SizeX < 1 || Mip.Data.Num() < static_cast<int64>(Mip.SizeX) * Mip.SizeY * 4)
		{
			break;
		}
		glTexImage2D(GL_TEXTURE_2D, Level, Internal, Mip.SizeX, Mip.SizeY, 0, Format, GL_UNSIGNED_BYTE, Mip.Data.GetData());
		++Levels;
	}
	if (Levels == 0)
	{
		// Entry refers into the map, so it must not be touched after the erase. With no entry
		// left, the next call tries again from the start.
		glDeleteTextures(1, &Entry.Name);
		TextureCache.erase(Texture);
		return 0;
	}
	// Smaller levels are made here only when the asset brought a single one and neither asks for
	// none nor belongs to the user interface group.
	const bool bGenerate = Levels == 1 && Texture->MipGenSettings != TMGS_NoMipmaps && Texture->LODGroup != TEXTUREGROUP_UI;
	if (bGenerate)
	{
		glGenerateMipmap(GL_TEXTURE_2D);
	}
	else
	{
		// Tells OpenGL that the chain ends here. Without it a mipmapped filter would take a chain
		// that stops early as incomplete and not sample the texture properly.
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, Levels - 1);
	}
	const bool bMipped = bGenerate || Levels > 1;
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, bMipped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	auto Wrap = [](TextureAddress Address) { return Address == TA_Clamp ? GL_CLAMP_TO_EDGE : Address == TA_Mirror ? GL_MIRRORED_REPEAT : GL_REPEAT; };
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, Wrap(Texture2D->AddressX));
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, Wrap(Texture2D->AddressY));
	return Entry.Name;
}

void FOpenGLRenderer::CollectGarbage()
{
	// Sections and textures not drawn for a while (or whose objects are gone) give back their memory.
	const uint64 Now = Frame.FrameNumber;
	// EndFrame calls this after the frame's draws, so no mesh pointer from GetSectionMesh is still
	// in use. Sections go after 120 frames without use, textures after 600.
	for (auto It = SectionCache.begin(); It != SectionCache.end();)
	{
		if (!It->second.Component.IsValid() || Now - It->second.LastUsedFrame > 120)
		{
			DestroyMesh(It->second.Mesh);
			It = SectionCache.erase(It);
		}
		else
		{
			++It;
		}
	}
	for (auto It = TextureCache.begin(); It != TextureCache.end();)
	{
		if (!It->second.Texture.IsValid() || Now - It->second.LastUsedFrame > 600)
		{
			glDeleteTextures(1, &It->second.Name);
			It = TextureCache.erase(It);
		}
		else
		{
			++It;
		}
	}
}

void FOpenGLRenderer::BeginFrame()
{
	IRenderer::BeginFrame();
	TrianglesSent = 0;
	SDL_GL_MakeCurrent(Window, Context);
	glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer);
	glViewport(0, 0, Width, Height);
	glEnable(GL_FRAMEBUFFER_SRGB);
	// Clearing depth obeys the depth mask, so writing must be on before glClear or the old depths
	// would stay.
	glDepthMask(GL_TRUE);
	glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	bFrameOpen = true;
}

const FOpenGLRenderer::FMeshProgram* FOpenGLRenderer::GetMeshProgram(uint32 Key, FString* OutError)
{
	if (const auto It = MeshPrograms.find(Key); It != MeshPrograms.end())
	{
		// A variant that failed before is answered with null and neither compiled nor reported
		// again; OutError is not filled in that case.
		return It->second.Program ? &It->second : nullptr;
	}
	// Key bits: 0 and 1 shading, 2 and 3 which textures are present, 4 far mix, 5 variety, from 8
	// up the number of lights. Ground with both textures and three lights is 2 + 4 + 8 + (3 << 8)
	// = 0x30E. The version line has to come first in the source, so the defines go between it and
	// the shader text.
	const std::string Source = "#version 330 core\n" + ("#define SHADING " + std::to_string(Key & 3u)) + "\n#define HAS_TEX0 " + std::to_string((Key >> 2) & 1u) + "\n#define HAS_TEX1 " + std::to_string((Key >> 3) & 1u) + "\n#define FAR_MIX " + std::to_string((Key >> 4) & 1u) +
	                           "\n#define VARIETY " + std::to_string((Key >> 5) & 1u) + "\n#define NUM_POINTS " + std::to_string(Key >> 8) + "\n" + MeshFragmentShader;
	FString Error;
	// Entered before linking, so a failure leaves its entry with Program 0 behind.
	FMeshProgram& Program = MeshPrograms[Key];
	Program.Program = LinkProgram(MeshVertexShader, Source.c_str(), Error);
	if (!Program.Program)
	{
		UE_LOG(LogOpenGL, Warning, "Mesh shader variant 0x%x: %s", Key, *Error);
		if (OutError)
		{
			*OutError = Error;
		}
		return nullptr;
	}
	auto U = [&Program](const char* Name) { return glGetUniformLocation(Program.Program, Name); };
	Program.U = {U("uViewProj"), U("uColor"), U("uTex0"), U("uTex1"), U("uTileMetres"), U("uFarMix"), U("uVariety"), U("uViewOrigin"),
	             U("uSunDir"), U("uSunColor"), U("uSkyUpper"), U("uSkyLower"), U("uPointPos"), U("uPointColor"), U("uPointRadius")};
	return &Program;
}

void FOpenGLRenderer::BeginMeshPass()
{
	// A new stamp makes each program take the shared uniforms again at its first use in this pass.
	// DrawMeshes calls this before it culls or draws, because those steps read Pass.
	++Pass.Stamp;
	const FVector Origin = ViewProjection.ViewOrigin;
	ViewProjection.ViewProjectionMatrix.ToFloats(Pass.ViewProj);
	Pass.Origin[0] = static_cast<float>(Origin.X);
	Pass.Origin[1] = static_cast<float>(Origin.Y);
	Pass.Origin[2] = static_cast<float>(Origin.Z);
	// The clip volume's sides, on origin-relative positions: w +- x, w +- y, w +- z >= 0.
	const auto& M = ViewProjection.ViewProjectionMatrix.M;
	for (int32 Side = 0; Side < 6; ++Side)
	{
		// Sides 0 and 1 are w + x and w - x, 2 and 3 the same for y, 4 and 5 for z. Each plane is
		// the matrix's last row plus or minus one of the others, so a positive result means
		// inside.
		const int32 Row = Side / 2;
		const double Sign = Side % 2 == 0 ? 1.0 : -1.0;
		for (int32 Col = 0; Col < 4; ++Col)
		{
			Pass.Planes[Side][Col] = M[3][Col] + Sign * M[Row][Col];
		}
	}
	if (Frame.DirectionalLights.Num() > 0)
	{
		const FRenderDirectionalLight& Sun = Frame.DirectionalLights[0];
		const FVector Dir = Sun.Direction.GetSafeNormal();
		const float K = Sun.Intensity * SunScale;
		const float SunDir[3] = {static_cast<float>(Dir.X), static_cast<float>(Dir.Y), static_cast<float>(Dir.Z)};
		const float SunColor[3] = {Sun.Color.R * K, Sun.Color.G * K, Sun.Color.B * K};
		std::copy_n(SunDir, 3, Pass.SunDir);
		std::copy_n(SunColor, 3, Pass.SunColor);
	}
	else
	{
		// Without a directional light the colour is black; the direction is still a unit vector,
		// so the shader's dot product stays well defined.
		const float SunDir[3] = {0.0f, 0.0f, -1.0f};
		std::copy_n(SunDir, 3, Pass.SunDir);
		std::fill_n(Pass.SunColor, 3, 0.0f);
	}
	if (Frame.bHasSkyLight)
	{
		const float K = Frame.SkyIntensity * SkyScale;
		const float Upper[3] = {Frame.SkyColor.R * K, Frame.SkyColor.G * K, Frame.SkyColor.B * K};
		const float Lower[3] = {Frame.SkyLowerColor.R * K, Frame.SkyLowerColor.G * K, Frame.SkyLowerColor.B * K};
		std::copy_n(Upper, 3, Pass.SkyUpper);
		std::copy_n(Lower, 3, Pass.SkyLower);
	}
	else
	{
		// A dim grey from above and below keeps a level without a sky light from being black where
		// no lamp reaches.
		std::fill_n(Pass.SkyUpper, 3, 0.25f);
		std::fill_n(Pass.SkyLower, 3, 0.1f);
	}
	// The lights nearest the camera.
	TArray<const FRenderPointLight*> Points;
	for (const FRenderPointLight& Light : Frame.PointLights)
	{
		Points.Add(&Light);
	}
	std::sort(Points.begin(), Points.end(), [&](const FRenderPointLight* A, const FRenderPointLight* B) { return FVector::DistSquared(A->Location, Origin) < FVector::DistSquared(B->Location, Origin); });
	// Lights past the nearest 16 are left out of the whole pass, even for objects right beside
	// them.
	Pass.NumPoints = FMath::Min(Points.Num(), MaxPointLights);
	for (int32 i = 0; i < Pass.NumPoints; ++i)
	{
		const FRenderPointLight& Light = *Points[i];
		const FVector Rel = Light.Location - Origin;
		const float K = Light.Intensity * CandelaScale;
		Pass.PointPos[i * 3 + 0] = static_cast<float>(Rel.X);
		Pass.PointPos[i * 3 + 1] = static_cast<float>(Rel.Y);
		Pass.PointPos[i * 3 + 2] = static_cast<float>(Rel.Z);
		Pass.PointColor[i * 3 + 0] = Light.Color.R * K;
		Pass.PointColor[i * 3 + 1] = Light.Color.G * K;
		Pass.PointColor[i * 3 + 2] = Light.Color.B * K;
		// The shader fades light to nothing at this radius, on top of a fall-off by distance that
		// halves it at 300 units: 1 / (1 + 300 * 300 / 90000) = 0.5.
		Pass.PointRadius[i] = Light.AttenuationRadius;
		Pass.PointCentre[i] = Rel;
		// The shader's reach (a radius below 1 counts as 1), or everywhere when it is no finite number.
		const double Radius = Light.AttenuationRadius;
		Pass.PointReach[i] = std::isfinite(Radius) ? std::max(Radius, 1.0) : std::numeric_limits<double>::infinity();
	}
}

bool FOpenGLRenderer::IsSphereVisible(const FVector& Centre, double Radius) const
{
	// When the bounds are not finite numbers nothing can be concluded, so the piece is drawn.
	if (!std::isfinite(Radius) || !std::isfinite(Centre.X) || !std::isfinite(Centre.Y) || !std::isfinite(Centre.Z))
	{
		return true;
	}
	for (const auto& Plane : Pass.Planes)
	{
		// The planes are not normalised, so the allowed distance is multiplied by the normal's
		// length instead of dividing each plane by it. A sphere of radius 100 is dropped only when
		// its centre is more than 102 units outside a plane. One near a corner of the view may
		// pass although it is out of sight, which costs time but no picture.
		const double Length = std::sqrt(Plane[0] * Plane[0] + Plane[1] * Plane[1] + Plane[2] * Plane[2]);
		// A margin for the shaders' single precision.
		if (Plane[0] * Centre.X + Plane[1] * Centre.Y + Plane[2] * Centre.Z + Plane[3] < -(Radius * 1.01 + 1.0) * Length)
		{
			return false;
		}
	}
	return true;
}

uint32 FOpenGLRenderer::LightsReaching(const FVector& Centre, double Radius) const
{
	uint32 Mask = 0;
	for (int32 i = 0; i < Pass.NumPoints; ++i)
	{
		// Distance from the light to the nearest point of the sphere, negative when the light is
		// inside. With a reach of 500 the light is left out from 501.5 on. The negated test keeps
		// the light when the gap is NaN.
		const double Gap = FVector::Dist(Centre, Pass.PointCentre[i]) - Radius;
		// Where the distance is not known, the light may reach.
		if (!(Gap >= Pass.PointReach[i] * 1.001 + 1.0))
		{
			Mask |= 1u << i;
		}
	}
	return Mask;
}

const FOpenGLRenderer::FMeshProgram* FOpenGLRenderer::UseMeshProgram(uint32 Key, uint32 LightMask)
{
	// Packs the chosen lights to the front: mask 1010 in binary gives Lights = {1, 3} and
	// NumLights = 2. The shader made for two lights then reads entries 0 and 1.
	int32 Lights[MaxPointLights];
	int32 NumLights = 0;
	for (int32 i = 0; i < Pass.NumPoints; ++i)
	{
		if (LightMask & (1u << i))
		{
			Lights[NumLights++] = i;
		}
	}
	// Unlit shading reads no lights.
	const bool bLit = (Key & 3u) != 1u;
	const FMeshProgram* Program = GetMeshProgram(Key | (bLit ? static_cast<uint32>(NumLights) << 8 : 0u));
	if (!Program)
	{
		return nullptr;
	}
	glUseProgram(Program->Program);
	const FMeshUniforms& U = Program->U;
	// OpenGL keeps uniform values per program, so the view, sun and sky need sending once per
	// program and pass. The lights below differ from group to group and are sent each time.
	if (Program->Pass != Pass.Stamp)
	{
		const_cast<FMeshProgram*>(Program)->Pass = Pass.Stamp;
		glUniformMatrix4fv(U.ViewProj, 1, GL_FALSE, Pass.ViewProj);
		glUniform3fv(U.ViewOrigin, 1, Pass.Origin);
		glUniform1i(U.Tex0, 0);
		glUniform1i(U.Tex1, 1);
		glUniform3fv(U.SunDir, 1, Pass.SunDir);
		glUniform3fv(U.SunColor, 1, Pass.SunColor);
		glUniform3fv(U.SkyUpper, 1, Pass.SkyUpper);
		glUniform3fv(U.SkyLower, 1, Pass.SkyLower);
	}
	if (bLit && NumLights > 0)
	{
		float Pos[MaxPointLights * 3];
		float Color[MaxPointLights * 3];
		float Radius[MaxPointLights];
		for (int32 j = 0; j < NumLights; ++j)
		{
			std::copy_n(Pass.PointPos + Lights[j] * 3, 3, Pos + j * 3);
			std::copy_n(Pass.PointColor + Lights[j] * 3, 3, Color + j * 3);
			Radius[j] = Pass.PointRadius[Lights[j]];
		}
		glUniform3fv(U.PointPos, NumLights, Pos);
		glUniform3fv(U.PointColor, NumLights, Color);
		glUniform1fv(U.PointRadius, NumLights, Radius);
	}
	return Program;
}

// Draws either the opaque or the translucent meshes of the frame. For each draw it picks a shader
// key, lists the visible pieces with their lights, sorts that list where order is free, and issues
// one call per run of equal keys. The blend, cull and depth-write states it changes are put back
// at the end.
void FOpenGLRenderer::DrawMeshes(bool bTranslucent)
{
	TArray<const FMeshDraw*> Draws;
	for (const FMeshDraw& Draw : Frame.Meshes)
	{
		if (Draw.Material.bTranslucent == bTranslucent && Draw.Transforms.Num() > 0)
		{
			Draws.Add(&Draw);
		}
	}
	if (Draws.Num() == 0)
	{
		return;
	}
	const FVector Origin = ViewProjection.ViewOrigin;
	if (bTranslucent)
	{
		// Far to near.
		std::stable_sort(Draws.begin(), Draws.end(), [&](const FMeshDraw* A, const FMeshDraw* B) { return FVector::DistSquared(A->Transforms[0].GetLocation(), Origin) > FVector::DistSquared(B->Transforms[0].GetLocation(), Origin); });
		glEnable(GL_BLEND);
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
		// Translucent surfaces are still tested against depth but do not write it, so one cannot
		// hide another that is drawn later behind it.
		glDepthMask(GL_FALSE);
	}
	else
	{
		// The shapes first and the big sections (the ground) after them, so that llvmpipe's early depth
		// test skips the ground hidden behind the shapes instead of shading it.
		std::stable_partition(Draws.begin(), Draws.end(), [](const FMeshDraw* Draw) { return Draw->Kind != EMeshDrawKind::ProceduralSection; });
		glDisable(GL_BLEND);
		glDepthMask(GL_TRUE);
	}
	BeginMeshPass();
	glEnable(GL_DEPTH_TEST);
	glDepthFunc(GL_LESS);
	glFrontFace(GL_CCW);
	glCullFace(GL_BACK);
	// Half the diagonal of the basic shapes' 100 cm cube.
	constexpr double ShapeRadius = 86.61;
	auto MaxScale = [](const FTransform& Transform) {
		const FVector Scale = Transform.GetScale3D();
		return std::max({std::fabs(Scale.X), std::fabs(Scale.Y), std::fabs(Scale.Z)});
	};
	// Pixels per unit of size at unit distance. The full sphere's facets stray from the true outline by
	// half a percent of its radius; a coarser one is taken where its larger stray stays under half a pixel.
	const double PixelsPerUnit = Width * 0.5 / std::tan(FMath::DegreesToRadians(FMath::Clamp(ViewProjection.FOV, 1.0, 179.0)) * 0.5);
	// Works on the sphere's radius in pixels. At 640 pixels per unit, a radius of 50 whose near
	// side is 2000 away shows as 16 pixels and takes level 1. Facets of 16 segments stray by 1 -
	// cos(pi / 16) = 1.9 percent, at 24 pixels 0.46; those of 8 segments by 7.6 percent, at 6
	// pixels also 0.46. A camera inside the sphere gets the full one.
	auto SphereLod = [&](const FVector& Centre, double Radius) -> uint32 {
		const double Distance = Centre.Size() - Radius;
		const double Pixels = Distance > 0.0 ? Radius * PixelsPerUnit / Distance : std::numeric_limits<double>::infinity();
		return Pixels < 6.0 ? 2u : Pixels < 24.0 ? 1u : 0u;
	};
	constexpr uint32 LodShift = 16;
	constexpr uint32 CoarseBit = 1u << 20;
	// A piece whose every triangle faces away is culled whole instead of having each vertex shaded first,
	// where no rounding can turn one of them round. A triangle whose plane passes H behind the eye covers
	// Area * f^2 * H / (Wa * Wb * Wc) pixels (W: the corners' depths); llvmpipe snaps its corners to
	// 1/256 pixel, which changes that by at most its screen perimeter times 1/724, and the screen
	// perimeter is at most Perimeter * f * (1 + Distance / WMin) / WMin. SnapPixels keeps ten times that.
	constexpr double SnapPixels = 1.0 / 64.0;
	// The camera looks along -Z of view space, so the negated third row of the view matrix is its
	// forward direction in the world.
	const FVector Forward(-ViewProjection.ViewMatrix.M[2][0], -ViewProjection.ViewMatrix.M[2][1], -ViewProjection.ViewMatrix.M[2][2]);
	// The distance from the eye behind which a triangle of the given sliver figure within the given ball
	// certainly stays turned away, in the mesh's units; the last term is for single precision.
	auto FacingMargin = [&](double Sliver, double Scale, const FVector& ToCentre, const FVector& MeshForward, double Radius) {
		// WMin and WMax are the least and greatest depth a point of the ball can have along the
		// view direction, Distance the farthest it can be from the eye.
		const double Depth = FVector::DotProduct(ToCentre, MeshForward);
		const double WMin = Depth - Radius;
		const double WMax = Depth + Radius;
		const double Distance = ToCentre.Size() + Radius;
		// A ball that reaches the near plane, or whose depth is NaN, has no usable bound; an
		// infinite margin keeps its triangles.
		if (!(WMin * Scale > ViewProjection.NearClip))
		{
			return std::numeric_limits<double>::infinity();
		}
		// The area and perimeter bounds above, solved for H. For scale 1, sliver 0.068, 640 pixels
		// per unit, depth 1000 and radius 100, WMin is 900, WMax and Distance are 1100, and the
		// first term comes to 5.5. With the last term of 1.0 the eye must be about 6.5 units
		// behind the plane.
		return Sliver * SnapPixels * (1.0 + Distance / WMin) * WMax * WMax * WMax / (PixelsPerUnit * WMin) + (1.0 + Distance * Scale * 1e-5) / Scale;
	};
	auto TurnedAway = [&](const FGpuMesh& Mesh, const FMeshCluster& Cluster, const FVector& Eye, const FVector& MeshForward, double Scale, double Facing) {
		// A triangle without area has no plane to test, so its cluster is always drawn.
		if (!(Cluster.Sliver < std::numeric_limits<double>::infinity()))
		{
			return false;
		}
		const FVector Rel = Eye - Cluster.Centre;
		// Whole-piece bounds first: most triangles clear them, and only the rest are bounded one by one.
		const double PieceMargin = FacingMargin(Cluster.Sliver, Scale, -Rel, MeshForward, Cluster.Radius);
		const FTrianglePlane* Plane = Mesh.Planes.data() + Cluster.FirstIndex / 3;
		for (GLsizei i = 0; i < Cluster.NumIndices; i += 3, ++Plane)
		{
			// How far the eye lies behind the triangle's front. Facing is -1 for a mirrored mesh,
			// whose fronts and backs are exchanged. One triangle with the eye in front of it is
			// enough to keep the whole cluster.
			const double Behind = -Facing * (Plane->Normal[0] * Rel.X + Plane->Normal[1] * Rel.Y + Plane->Normal[2] * Rel.Z - Plane->Offset);
			if (!(Behind > 0.0))
			{
				return false;
			}
			if (Behind > PieceMargin)
			{
				continue;
			}
			// The second, tighter try uses the ball around this one triangle, so its depth range
			// is much narrower than the cluster's. The cluster's sliver figure is at least the
			// triangle's own, so the bound still holds.
			const FVector ToCentroid(Plane->Centroid[0] - Rel.X, Plane->Centroid[1] - Rel.Y, Plane->Centroid[2] - Rel.Z);
			if (!(Behind > FacingMargin(Cluster.Sliver, Scale, ToCentroid, MeshForward, Plane->Reach)))
			{
				return false;
			}
		}
		return true;
	};
	// llvmpipe starts shading only when it is given a batch: handing one over every so many triangles lets
	// its threads shade while this one goes on sending the rest.
	constexpr int64 TrianglesPerBatch = 16384;
	int64 Unsent = 0;
	auto Sent = [this, &Unsent](int64 Triangles) {
		TrianglesSent += Triangles;
		Unsent += Triangles;
		if (Unsent >= TrianglesPerBatch)
		{
			glFlush();
			Unsent = 0;
		}
	};
	for (const FMeshDraw* Draw : Draws)
	{
		const FGpuMesh* Mesh = Draw->Kind == EMeshDrawKind::ProceduralSection ? (Draw->Section ? GetSectionMesh(*Draw) : nullptr) : &Shapes[static_cast<int32>(Draw->Shape)];
		// A section whose triangles were all dropped has no clusters either, and the tests below
		// take a mesh without clusters for a basic shape. It must therefore be left out here.
		if (!Mesh || Mesh->NumIndices == 0)
		{
			continue;
		}
		const FRenderMaterial& Material = Draw->Material;
		const GLuint Tex0 = Material.Texture ? GetTexture(Material.Texture) : 0;
		const GLuint Tex1 = Material.SecondTexture ? GetTexture(Material.SecondTexture) : 0;
		// Shading other than the two cases below keeps key 0: lit, in the material's colour, with
		// no texture read.
		uint32 Key = 0;
		if (Material.Shading == EMaterialShading::MaskedUnlit)
		{
			Key = 1u | (Tex0 ? 4u : 0u);
		}
		else if (Material.Shading == EMaterialShading::Ground)
		{
			// A zero far mix or variety leaves the colour exactly as it is: those reads are skipped.
			Key = 2u | (Tex0 ? 4u : 0u) | (Tex1 ? 8u : 0u) | (Tex0 && Material.FarMix != 0.0f ? 16u : 0u) | (Tex0 && Material.Variety != 0.0f ? 32u : 0u);
		}
		// Visible pieces and the lights reaching them: instances of a shape, or runs of a section's triangles.
		PieceScratch.clear();
		// Indexed by transform number. Slots of culled instances keep old contents, which is
		// harmless because PieceScratch never names them.
		InstanceScratch.resize(Draw->Transforms.Num());
		if (Mesh->Clusters.empty())
		{
			for (int32 i = 0; i < Draw->Transforms.Num(); ++i)
			{
				const FTransform& Transform = Draw->Transforms[i];
				const FVector Centre = Transform.GetLocation() - Origin;
				const double Radius = ShapeRadius * MaxScale(Transform);
				if (IsSphereVisible(Centre, Radius))
				{
					MakeInstance(Transform, Origin, InstanceScratch[i]);
					// Radius is that of the ball around the 100-unit cube; times 0.5774, one over
					// the root of 3, it becomes the sphere's own 50 units at scale 1.
					const uint32 Lod = Draw->Shape == EBasicShape::Sphere ? SphereLod(Centre, Radius * 0.5774) : 0u;
					PieceScratch.emplace_back(LightsReaching(Centre, Radius) | Lod << LodShift, i);
				}
			}
		}
		else
		{
			// A section is drawn once, with its first transform; further ones are not looked at.
			// Its pieces share this single instance.
			MakeInstance(Draw->Transforms[0], Origin, InstanceScratch[0]);
			InstanceScratch.resize(1);
			const FTransform& Transform = Draw->Transforms[0];
			const double Scale = MaxScale(Transform);
			// Under a uniform scale the mesh's distances are the world's over Scale; a mirroring one
			// turns the front round.
			const FVector Scale3D = Transform.GetScale3D();
			// The facing test works in the mesh's own space, where angles and distances match the
			// world's only if the three axes scale alike. A scale of (-2, 2, 2) qualifies, with
			// Facing = -1, while (2, 2, 1) leaves facing to the GPU. Two-sided materials show
			// their backs, so they are excluded.
			const bool bCullFacing = !Material.bTwoSided && Scale > 0.0 && std::isfinite(Scale) && std::fabs(Scale3D.X) == Scale && std::fabs(Scale3D.Y) == Scale && std::fabs(Scale3D.Z) == Scale;
			const double Facing = Scale3D.X * Scale3D.Y * Scale3D.Z < 0.0 ? -1.0 : 1.0;
			const FVector Eye = bCullFacing ? Transform.InverseTransformPosition(Origin) : FVector::ZeroVector;
			// The inverse transform divides by Scale, so multiplying by it makes this a unit
			// vector again, as FacingMargin needs for its depths.
			const FVector MeshForward = bCullFacing ? (Transform.InverseTransformPosition(Origin + Forward) - Eye) * Scale : FVector::ZeroVector;
			for (int32 c = 0; c < static_cast<int32>(Mesh->Clusters.size()); ++c)
			{
				const FMeshCluster& Cluster = Mesh->Clusters[c];
				const FVector Centre = Transform.TransformPosition(Cluster.Centre) - Origin;
				const double Radius = Cluster.Radius * Scale;
				if (IsSphereVisible(Centre, Radius) && !(bCullFacing && TurnedAway(*Mesh, Cluster, Eye, MeshForward, Scale, Facing)))
				{
					// The coarse version where its stray from the full surface stays under half a pixel.
					const double Distance = Centre.Size() - Radius;
					// With an error of 10 units, scale 1 and 640 pixels per unit, the coarse
					// version is taken once the cluster is more than 12,800 units away. A camera
					// inside the cluster's ball always gets the full one.
					const bool bCoarse = Cluster.CoarseCount > 0 && Distance > 0.0 && Cluster.CoarseError * Scale * PixelsPerUnit / Distance < 0.5;
					PieceScratch.emplace_back(LightsReaching(Centre, Radius) | (bCoarse ? CoarseBit : 0u), c);
				}
			}
		}
		if (PieceScratch.empty())
		{
			continue;
		}
		if (bTranslucent)
		{
			// Blending keeps the drawing order: one run with every light that reaches any piece.
			uint32 Union = 0;
			for (const auto& Piece : PieceScratch)
			{
				Union |= Piece.first & ((1u << LodShift) - 1u);
			}
			for (auto& Piece : PieceScratch)
			{
				// Writing the key afresh also drops the sphere levels, so translucent spheres are
				// drawn in full detail and stay in one run. The coarse flag is kept; sections may
				// then change between versions from run to run, still in order.
				Piece.first = Union | (Piece.first & CoarseBit);
			}
		}
		else
		{
			if ((Key & 3u) == 1u)
			{
				// Unlit: the lights make no difference.
				for (auto& Piece : PieceScratch)
				{
					// Clearing the light bits lets pieces that differ in nothing else share one
					// draw.
					Piece.first &= ~((1u << LodShift) - 1u);
				}
			}
			// Brings pieces with equal keys together so that each group is one call. Being stable,
			// it leaves clusters of a group in rising order, which the joining of ranges below
			// needs.
			std::stable_sort(PieceScratch.begin(), PieceScratch.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
		}
		glActiveTexture(GL_TEXTURE0);
		// The white texture keeps both units bound to something valid when the material has none.
		glBindTexture(GL_TEXTURE_2D, Tex0 ? Tex0 : WhiteTexture);
		glActiveTexture(GL_TEXTURE1);
		glBindTexture(GL_TEXTURE_2D, Tex1 ? Tex1 : WhiteTexture);
		glActiveTexture(GL_TEXTURE0);
		if (Material.bTwoSided)
		{
			glDisable(GL_CULL_FACE);
		}
		else
		{
			glEnable(GL_CULL_FACE);
		}
		glBindVertexArray(Mesh->Vao);
		if (!Mesh->Clusters.empty())
		{
			glBindBuffer(GL_ARRAY_BUFFER, InstanceBuffer);
			// One upload serves each group of a section. Basic shapes fill the same buffer group
			// by group instead.
			glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(FInstanceGpu)), InstanceScratch.data(), GL_STREAM_DRAW);
		}
		// Takes the longest run of equal keys from First on; for opaque draws the sort has made
		// that the whole group.
		for (size_t First = 0; First < PieceScratch.size();)
		{
			size_t Last = First;
			while (Last < PieceScratch.size() && PieceScratch[Last].first == PieceScratch[First].first)
			{
				++Last;
			}
			const uint32 Lod = (PieceScratch[First].first >> LodShift) & 3u;
			const FGpuMesh& Drawn = Lod > 0 ? SphereLods[Lod - 1] : *Mesh;
			const FMeshProgram* Program = UseMeshProgram(Key, PieceScratch[First].first & ((1u << LodShift) - 1u));
			// A variant that did not compile leaves out just this group; its warning was logged
			// when it was made.
			if (Program)
			{
				// Set for each group, because groups with different light counts use different
				// programs, and each program has its own copy.
				glUniform4f(Program->U.Color, Material.Color.R, Material.Color.G, Material.Color.B, Material.Color.A);
				glUniform1f(Program->U.TileMetres, Material.TileMetres);
				glUniform1f(Program->U.FarMix, Material.FarMix);
				glUniform1f(Program->U.Variety, Material.Variety);
				if (Mesh->Clusters.empty())
				{
					InstanceGroup.clear();
					for (size_t i = First; i < Last; ++i)
					{
						InstanceGroup.push_back(InstanceScratch[PieceScratch[i].second]);
					}
					// A coarser sphere has its own vertex array, so the one bound before the loop
					// may be the wrong one.
					glBindVertexArray(Drawn.Vao);
					glBindBuffer(GL_ARRAY_BUFFER, InstanceBuffer);
					glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(InstanceGroup.size() * sizeof(FInstanceGpu)), InstanceGroup.data(), GL_STREAM_DRAW);
					// Every instance in the group shares the light list, so they go out in a
					// single call.
					glDrawElementsInstanced(GL_TRIANGLES, Drawn.NumIndices, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(InstanceGroup.size()));
					Sent(static_cast<int64>(Drawn.NumIndices / 3) * static_cast<int64>(InstanceGroup.size()));
				}
				else
				{
					CountScratch.clear();
					OffsetScratch.clear();
					for (size_t i = First; i < Last; ++i)
					{
						const FMeshCluster& Cluster = Mesh->Clusters[PieceScratch[i].second];
						const bool bCoarse = (PieceScratch[i].first & CoarseBit) != 0;
						const GLsizei Count = bCoarse ? Cluster.CoarseCount : Cluster.NumIndices;
						// Pieces that follow each other in the index buffer make one range.
						if (i > First && PieceScratch[i].second == PieceScratch[i - 1].second + 1)
						{
							CountScratch.back() += Count;
							continue;
						}
						CountScratch.push_back(Count);
						OffsetScratch.push_back(reinterpret_cast<const void*>(static_cast<uintptr_t>(bCoarse ? Cluster.CoarseFirst : Cluster.FirstIndex) * sizeof(uint32)));
					}
					// This is not an instanced call, so the per-instance attributes are read from
					// the first and only instance in the buffer.
					glMultiDrawElements(GL_TRIANGLES, CountScratch.data(), GL_UNSIGNED_INT, OffsetScratch.data(), static_cast<GLsizei>(CountScratch.size()));
					int64 Triangles = 0;
					for (const GLsizei Count : CountScratch)
					{
						Triangles += Count / 3;
					}
					Sent(Triangles);
				}
			}
			First = Last;
		}
	}
	// The line and canvas code that runs next expects culling off and depth writing on.
	glBindVertexArray(0);
	glDisable(GL_CULL_FACE);
	glDisable(GL_BLEND);
	glDepthMask(GL_TRUE);
}

void FOpenGLRenderer::DrawDebugLines()
{
	if (Frame.DebugLines.Num() == 0)
	{
		return;
	}
	const FVector Origin = ViewProjection.ViewOrigin;
	std::vector<FLineVertex> Vertices;
	Vertices.reserve(static_cast<size_t>(Frame.DebugLines.Num()) * 2);
	for (const FRenderDebugLine& Line : Frame.DebugLines)
	{
		const FLinearColor C(Line.Color);
		for (const FVector& P : {Line.Start, Line.End})
		{
			const FVector Rel = P - Origin;
			// A thickness that is not finite becomes 0, which the geometry shader raises to one
			// pixel.
			Vertices.push_back({static_cast<float>(Rel.X), static_cast<float>(Rel.Y), static_cast<float>(Rel.Z), C.R, C.G, C.B, C.A, std::isfinite(Line.Thickness) ? Line.Thickness : 0.0f});
		}
	}
	glUseProgram(LineProgram);
	float ViewProj[16];
	// Taken from ViewProjection and not from Pass, because Pass is not filled when the frame has
	// no opaque meshes to draw. Both are relative to the same origin, so lines and meshes line up.
	ViewProjection.ViewProjectionMatrix.ToFloats(ViewProj);
	glUniformMatrix4fv(LineViewProj, 1, GL_FALSE, ViewProj);
	glUniform2f(LineViewportU, static_cast<float>(Width), static_cast<float>(Height));
	// Lines are hidden by opaque meshes drawn before them. Depth writing is still on, so they also
	// hide translucent surfaces behind them.
	glEnable(GL_DEPTH_TEST);
	glEnable(GL_BLEND);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	glBindVertexArray(LineVao);
	glBindBuffer(GL_ARRAY_BUFFER, LineVbo);
	glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(Vertices.size() * sizeof(FLineVertex)), Vertices.data(), GL_STREAM_DRAW);
	glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(Vertices.size()));
	glBindVertexArray(0);
	glDisable(GL_BLEND);
}

void FOpenGLRenderer::DrawWorld(const UWorld* World, const FMinimalViewInfo& View)
{
	// The base class goes first; what follows here reads Frame and ViewProjection and does not set
	// them.
	IRenderer::DrawWorld(World, View);
	if (!bFrameOpen)
	{
		return;
	}
	const FLinearColor Sky = Frame.bHasSkyLight ? Frame.SkyColor : FLinearColor(0.35f, 0.45f, 0.6f);
	// Replaces BeginFrame's black with the sky colour. Order matters from here on: opaque meshes
	// lay down the depth that lines and translucent meshes are tested against, and the strings go
	// on top without a depth test.
	glClearColor(FMath::Clamp(Sky.R, 0.0f, 1.0f), FMath::Clamp(Sky.G, 0.0f, 1.0f), FMath::Clamp(Sky.B, 0.0f, 1.0f), 1.0f);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	DrawMeshes(false);
	DrawDebugLines();
	DrawMeshes(true);
	DrawDebugStrings();
}

void FOpenGLRenderer::BeginCanvas(float ClipX, float ClipY)
{
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_CULL_FACE);
	glEnable(GL_BLEND);
	glUseProgram(CanvasProgram);
	// The shader divides by this size, so a canvas of zero or negative extent is taken as one
	// unit. Item positions are in these units and stretch to fill the frame target whatever its
	// pixel size.
	glUniform2f(CanvasSizeU, FMath::Max(ClipX, 1.0f), FMath::Max(ClipY, 1.0f));
	glUniform1i(CanvasTexU, 0);
	glActiveTexture(GL_TEXTURE0);
	CanvasVertices.clear();
	// The batch state must hold something valid before the first item; SetCanvasBatch then changes
	// it as items need.
	BatchTexture = WhiteTexture;
	bBatchAlphaOnly = false;
	BatchBlend = BLEND_Translucent;
}

void FOpenGLRenderer::FlushCanvas()
{
	if (CanvasVertices.empty())
	{
		return;
	}
	if (BatchBlend == BLEND_Additive)
	{
		glBlendFunc(GL_SRC_ALPHA, GL_ONE);
	}
	else
	{
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	}
	glBindTexture(GL_TEXTURE_2D, BatchTexture);
	glUniform1i(CanvasAlphaOnlyU, bBatchAlphaOnly ? 1 : 0);
	glBindVertexArray(CanvasVao);
	glBindBuffer(GL_ARRAY_BUFFER, CanvasVbo);
	glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(CanvasVertices.size() * sizeof(FCanvasVertex)), CanvasVertices.data(), GL_STREAM_DRAW);
	// Four vertices make six indices: ten queued quads are 40 vertices and 60 indices.
	const size_t NumIndices = CanvasVertices.size() / 4 * 6;
	if (NumIndices > CanvasQuadIndices)
	{
		// At least doubles, so a canvas that grows slowly does not refill the buffer for each new
		// quad. The size stays a multiple of six.
		CanvasQuadIndices = std::max(NumIndices, CanvasQuadIndices * 2);
		std::vector<uint32> Indices(CanvasQuadIndices);
		for (size_t i = 0; i < CanvasQuadIndices; ++i)
		{
			constexpr uint32 Corner[6] = {0, 1, 2, 0, 2, 3};
			// Entry 7 is corner 1 of the second quad: 7 / 6 * 4 + Corner[1] = 4 + 1 = 5.
			Indices[i] = static_cast<uint32>(i / 6 * 4) + Corner[i % 6];
		}
		// Goes to CanvasEbo, which is attached to the vertex array bound above.
		glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(Indices.size() * sizeof(uint32)), Indices.data(), GL_STATIC_DRAW);
	}
	glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(NumIndices), GL_UNSIGNED_INT, nullptr);
	glBindVertexArray(0);
	CanvasVertices.clear();
}

void FOpenGLRenderer::SetCanvasBatch(GLuint Texture, bool bAlphaOnly, uint8 BlendMode)
{
	// Blend modes other than additive are drawn as translucent. Folding them together before the
	// comparison keeps a mere difference in name from splitting a batch.
	const uint8 Blend = BlendMode == BLEND_Additive ? BLEND_Additive : BLEND_Translucent;
	if (Texture != BatchTexture || bAlphaOnly != bBatchAlphaOnly || Blend != BatchBlend)
	{
		// Must come before the new values are stored, or the queued quads would be drawn with the
		// next item's texture.
		FlushCanvas();
		BatchTexture = Texture;
		bBatchAlphaOnly = bAlphaOnly;
		BatchBlend = Blend;
	}
}

void FOpenGLRenderer::EndCanvas()
{
	FlushCanvas();
	glDisable(GL_BLEND);
}

void FOpenGLRenderer::AddQuad(float X0, float Y0, float X1, float Y1, float U0, float V0, float U1, float V1, const FLinearColor& C)
{
	// The corners go round the quad, as the fixed index pattern requires: any other order would
	// draw a crossed shape.
	const FCanvasVertex TL{X0, Y0, U0, V0, C.R, C.G, C.B, C.A};
	const FCanvasVertex TR{X1, Y0, U1, V0, C.R, C.G, C.B, C.A};
	const FCanvasVertex BR{X1, Y1, U1, V1, C.R, C.G, C.B, C.A};
	const FCanvasVertex BL{X0, Y1, U0, V1, C.R, C.G, C.B, C.A};
	for (const FCanvasVertex& V : {TL, TR, BR, BL})
	{
		CanvasVertices.push_back(V);
	}
}

void FOpenGLRenderer::AddText(const FString& Text, float X, float Y, float Scale, const FLinearColor& Color)
{
	if (!Font)
	{
		// Text is asked for again each frame, so the warning is given once per renderer.
		if (!bWarnedNoFont)
		{
			bWarnedNoFont = true;
			UE_LOG(LogOpenGL, Warning, "Canvas text is skipped: no font");
		}
		return;
	}
	SetCanvasBatch(Glyphs.Texture, true, BLEND_Translucent);
	// Whole pixels: each glyph picture is made at the drawn size, so it maps texel to pixel.
	const float OriginX = std::round(X);
	const float OriginY = std::round(Y);
	Font->Layout(Text, Scale, &GlyphScratch);
	for (const FFontFace::FGlyphPlace& Place : GlyphScratch)
	{
		const FGlyphAtlas::FEntry* Entry = Glyphs.Find(Place.Glyph, Scale);
		if (!Entry)
		{
			FFontFace::FGlyphPicture Picture;
			// Glyphs without a picture, such as spaces, end here; Layout has already left room for
			// them.
			if (!Font->MakeGlyphPicture(Place.Glyph, Scale, Picture))
			{
				continue;
			}
			Entry = Glyphs.Add(Place.Glyph, Scale, Picture);
			if (!Entry)
			{
				// Full: draw what uses the old pictures, then start the texture again.
				FlushCanvas();
				// Flushing first is essential: queued quads still point at the old pictures, and
				// the next upload may overwrite them. Entries found earlier are invalid from here
				// on. A picture that does not fit the empty atlas either is skipped.
				Glyphs.Clear();
				Entry = Glyphs.Add(Place.Glyph, Scale, Picture);
				if (!Entry)
				{
					continue;
				}
			}
		}
		const float GX0 = OriginX + Place.X + static_cast<float>(Entry->OffsetX);
		// Layout rounds the horizontal place itself but leaves the line's top as it is, so that is
		// rounded here.
		const float GY0 = OriginY + std::round(Place.Y) + static_cast<float>(Entry->OffsetY);
		AddQuad(GX0, GY0, GX0 + Entry->Width, GY0 + Entry->Height, Entry->U0, Entry->V0, Entry->U1, Entry->V1, Color);
	}
}

void FOpenGLRenderer::DrawDebugStrings()
{
	if (Frame.DebugStrings.Num() == 0)
	{
		return;
	}
	// Strings are placed at projected screen positions, so the canvas here is the frame target's
	// own size in pixels.
	BeginCanvas(static_cast<float>(Width), static_cast<float>(Height));
	for (const FRenderDebugString& String : Frame.DebugStrings)
	{
		const FVector Screen = ViewProjection.Project(String.Location);
		if (Screen.Z <= 0.0)
		{
			continue;
		}
		const float Scale = String.FontScale > 0.0f && std::isfinite(String.FontScale) ? String.FontScale : 1.0f;
		const float X = static_cast<float>(Screen.X);
		const float Y = static_cast<float>(Screen.Y);
		if (String.bDrawShadow)
		{
			// The shadow is queued first and one pixel down and right, so the text covers it.
			AddText(String.Text, X + 1.0f, Y + 1.0f, Scale, FLinearColor(0.0f, 0.0f, 0.0f, 1.0f));
		}
		AddText(String.Text, X, Y, Scale, FLinearColor(String.Color));
	}
	EndCanvas();
}

void FOpenGLRenderer::DrawCanvas(const UCanvas& Canvas)
{
	IRenderer::DrawCanvas(Canvas);
	if (!bFrameOpen)
	{
		return;
	}
	BeginCanvas(Canvas.ClipX, Canvas.ClipY);
	for (const FCanvasItem& Item : Canvas.GetItems())
	{
		switch (Item.Kind)
		{
		case ECanvasItemKind::Rect:
			// The glyph atlas stands in for a plain white texture, so rectangles, lines and text
			// can follow each other in one batch. The four corners share one texture coordinate
			// inside the white block.
			SetCanvasBatch(Glyphs.Texture, true, BLEND_Translucent);
			AddQuad(Item.X, Item.Y, Item.X + Item.W, Item.Y + Item.H, FGlyphAtlas::WhiteUV, FGlyphAtlas::WhiteUV, FGlyphAtlas::WhiteUV, FGlyphAtlas::WhiteUV, Item.Color);
			break;
		case ECanvasItemKind::Texture:
			// A texture that cannot be used gives 0, and the item is not drawn at all.
			if (const GLuint Texture = GetTexture(Item.Texture))
			{
				SetCanvasBatch(Texture, false, Item.BlendMode);
				AddQuad(Item.X, Item.Y, Item.X + Item.W, Item.Y + Item.H, Item.U, Item.V, Item.U + Item.UL, Item.V + Item.VL, Item.Color);
			}
			break;
		case ECanvasItemKind::Text:
			AddText(Item.Text, Item.X, Item.Y, Item.Scale, Item.Color);
			break;
		case ECanvasItemKind::Line:
		{
			SetCanvasBatch(Glyphs.Texture, true, BLEND_Translucent);
			const float Length = std::sqrt(Item.W * Item.W + Item.H * Item.H);
			// A line without length has no direction; stopping here avoids dividing by zero.
			if (Length <= 0.0f)
			{
				break;
			}
			const float Half = FMath::Max(Item.Thickness, 1.0f) * 0.5f;
			// A vector across the line, half its thickness long. For W = 30, H = 40 and thickness
			// 4 the length is 50 and Half is 2, which gives (-1.6, 1.2).
			const float NX = -Item.H / Length * Half;
			const float NY = Item.W / Length * Half;
			const FLinearColor& C = Item.Color;
			constexpr float W = FGlyphAtlas::WhiteUV;
			const FCanvasVertex A{Item.X + NX, Item.Y + NY, W, W, C.R, C.G, C.B, C.A};
			const FCanvasVertex B{Item.X - NX, Item.Y - NY, W, W, C.R, C.G, C.B, C.A};
			const FCanvasVertex D{Item.X + Item.W + NX, Item.Y + Item.H + NY, W, W, C.R, C.G, C.B, C.A};
			const FCanvasVertex E{Item.X + Item.W - NX, Item.Y + Item.H - NY, W, W, C.R, C.G, C.B, C.A};
			// E comes before D so that the corners run round the strip and do not cross.
			for (const FCanvasVertex& V : {A, B, E, D})
			{
				CanvasVertices.push_back(V);
			}
			break;
		}
		}
	}
	EndCanvas();
}

void FOpenGLRenderer::EndFrame()
{
	if (bFrameOpen)
	{
		// The pixels in the target are already sRGB-encoded; with the conversion off, the blit
		// copies them as they are.
		glDisable(GL_FRAMEBUFFER_SRGB);
		int DrawableW = Width, DrawableH = Height;
		// The window's drawable area may have another pixel size than the frame, for example on a
		// high-density display, so the blit scales to it.
		SDL_GL_GetDrawableSize(Window, &DrawableW, &DrawableH);
		glBindFramebuffer(GL_READ_FRAMEBUFFER, Framebuffer);
		glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
		glBlitFramebuffer(0, 0, Width, Height, 0, 0, DrawableW, DrawableH, GL_COLOR_BUFFER_BIT, GL_LINEAR);
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		// The swap affects only the window's buffers. Our own target keeps the image, which lets
		// ReadPixels fetch the frame after EndFrame.
		SDL_GL_SwapWindow(Window);
		CollectGarbage();
		if (const GLenum Error = glGetError(); Error != GL_NO_ERROR)
		{
			UE_LOG(LogOpenGL, Warning, "OpenGL reported error 0x%x in frame %llu", static_cast<uint32>(Error), static_cast<unsigned long long>(Frame.FrameNumber));
		}
		bFrameOpen = false;
	}
	IRenderer::EndFrame();
}

bool FOpenGLRenderer::ReadPixels(FRenderImage& OutImage)
{
	// Emptied first, so a caller whose read fails is not left with an older picture.
	OutImage = FRenderImage();
	if (FrameCount == 0)
	{
		UE_LOG(LogOpenGL, Warning, "No frame has been drawn yet to read");
		return false;
	}
	SDL_GL_MakeCurrent(Window, Context);
	std::vector<uint8> Rows(static_cast<size_t>(Width) * Height * 4);
	glBindFramebuffer(GL_READ_FRAMEBUFFER, Framebuffer);
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glReadPixels(0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, Rows.data());
	glPixelStorei(GL_PACK_ALIGNMENT, 4);
	glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
	// Nothing has been written to OutImage yet, so a failed read leaves it empty.
	if (const GLenum Error = glGetError(); Error != GL_NO_ERROR)
	{
		UE_LOG(LogOpenGL, Warning, "Couldn't read the frame's pixels (OpenGL error 0x%x)", static_cast<uint32>(Error));
		return false;
	}
	OutImage.Width = Width;
	OutImage.Height = Height;
	OutImage.Pixels.SetNum(Width * Height * 4);
	// OpenGL's rows run bottom-up.
	const size_t RowBytes = static_cast<size_t>(Width) * 4;
	for (int32 Y = 0; Y < Height; ++Y)
	{
		// The first row out is the last one read: at a height of 3, row 0 is copied from row 2.
		std::memcpy(OutImage.Pixels.GetData() + RowBytes * Y, Rows.data() + RowBytes * (Height - 1 - Y), RowBytes);
	}
	return true;
}
} // namespace

std::unique_ptr<IRenderer> CreateOpenGLRenderer(const FRendererOptions& Options, FString& OutError)
{
	auto Renderer = std::make_unique<FOpenGLRenderer>();
	if (!Renderer->Init(Options, OutError))
	{
		// Dropping the half-made renderer runs Shutdown, which releases whatever Init had got to;
		// the reason stays in OutError.
		return nullptr;
	}
	return Renderer;
}
