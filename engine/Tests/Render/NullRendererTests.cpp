/*
 * Runs whole frames through the null renderer and inspects the frame data it records in place of
 * pixels. The first test fills a world with meshes, lights and debug shapes and a canvas with two
 * items, draws one frame, then checks what was kept, what was left out and how materials were
 * resolved. The second uses the single RenderFrame call, with no world, to check where the view
 * comes from and that nothing carries over between frames.
 */
#include "Components/InstancedStaticMeshComponent.h"
#include "Components/LightComponent.h"
#include "Components/ProceduralMeshComponent.h"
#include "DrawDebugHelpers.h"
#include "Engine/Canvas.h"
#include "Render/Renderer.h"
#include "RenderTestHelpers.h"

namespace
{
// A bare actor to own the instanced and procedural components. Its root gives them something to
// attach to.
class ARenderTestBuilder : public AActor
{
	GENERATED_BODY(ARenderTestBuilder, AActor)

public:
	ARenderTestBuilder() { RootComponent = CreateDefaultSubobject<USceneComponent>(FName("Root")); }
};
} // namespace

TEST(NullRendererTest, KeepsWhatAFrameWasAskedToDraw)
{
	FRenderTestWorld World;
	World.AddShape("Cube", FVector(500, 0, 0), FLinearColor(0.8f, 0.1f, 0.1f));
	World.AddShape("Sphere", FVector(500, 200, 0), FLinearColor(0.1f, 0.8f, 0.1f, 0.5f));
	// Hidden as an actor, so of the three shapes only two may reach the frame.
	World.AddShape("Cone", FVector(500, -200, 0), FLinearColor::White)->SetActorHiddenInGame(true);

	ARenderTestBuilder* Builder = World->SpawnActor<ARenderTestBuilder>();
	UInstancedStaticMeshComponent* Mounds = NewObject<UInstancedStaticMeshComponent>(Builder);
	Mounds->SetupAttachment(Builder->GetRootComponent());
	Mounds->SetStaticMesh(FEngineAssets::GetBasicShape("Sphere"));
	// The instances below sit at 1000, 29000 and 31000 from the origin, where the view is, so
	// exactly one falls past the far limit.
	Mounds->SetCullDistances(0, 30000);
	Mounds->RegisterComponent();
	Mounds->AddInstance(FTransform(FRotator(0, 30, 0), FVector(1000, 0, 0), FVector(12, 12, 9)), true);
	Mounds->AddInstance(FTransform(FVector(0, 29000, 0)), true);
	Mounds->AddInstance(FTransform(FVector(0, 31000, 0)), true);

	UProceduralMeshComponent* Ground = NewObject<UProceduralMeshComponent>(Builder);
	Ground->SetupAttachment(Builder->GetRootComponent());
	Ground->RegisterComponent();
	const TArray<FVector> Vertices = {FVector(0, 0, 10), FVector(1000, 0, 10), FVector(0, 1000, 10), FVector(1000, 1000, 10)};
	UMaterialInstanceDynamic* GroundMaterial = UMaterialInstanceDynamic::Create(FEngineAssets::GetBasicShapeMaterial(), Ground);
	GroundMaterial->SetVectorParameterValue(FName("Color"), FLinearColor(0.2f, 0.5f, 0.2f));
	// Only slot 1 gets a material. Section 0 is left without one so that the fallback can be told
	// from it by green: 1.0 against 0.5.
	Ground->SetMaterial(1, GroundMaterial);
	Ground->CreateMeshSection_LinearColor(0, Vertices, {0, 2, 1, 1, 2, 3}, {}, {}, {}, {}, false);
	// The same four corners as section 0, with the triangles wound the other way.
	Ground->CreateMeshSection_LinearColor(1, Vertices, {0, 1, 2, 1, 3, 2}, {}, {}, {}, {}, true);
	Ground->CreateMeshSection_LinearColor(2, Vertices, {0, 1, 2}, {}, {}, {}, {}, false);
	Ground->SetMeshSectionVisible(2, false);

	ADirectionalLight* Sun = World->SpawnActor<ADirectionalLight>(FVector(0, 0, 1000), FRotator(-50, 40, 0));
	ASkyLight* Sky = World->SpawnActor<ASkyLight>(FVector(0, 0, 500), FRotator::ZeroRotator);
	Sky->GetLightComponent()->LightColor = FLinearColor(0.5f, 0.6f, 0.7f);
	APointLight* Lamp = World->SpawnActor<APointLight>(FVector(300, 100, 200), FRotator::ZeroRotator);
	// The unit is chosen before the value, so 60 is given in candelas, and the frame must carry
	// the same 60.
	Lamp->GetPointLightComponent()->SetIntensityUnits(ELightUnits::Candelas);
	Lamp->GetPointLightComponent()->SetIntensity(60.0f);
	Lamp->GetPointLightComponent()->SetAttenuationRadius(1700.0f);

	DrawDebugLine(World.World.get(), FVector(0, 0, 0), FVector(100, 0, 0), FColor::Red, false, 1.0f);
	// 24 segments make 24 lines, and the last argument leaves out the axes, which would add more.
	// With the single line above, the frame should hold 25.
	DrawDebugCircle(World.World.get(), FVector(0, 0, 0), 50.0f, 24, FColor::Blue, false, 2.0f, 0, 0.0f, FVector(1, 0, 0), FVector(0, 1, 0), false);
	DrawDebugString(World.World.get(), FVector(0, 0, 100), "-42", nullptr, FColor::White, 1.5f, true, 1.2f);

	std::unique_ptr<UCanvas> Canvas(NewObject<UCanvas>());
	Canvas->Init(640, 360);
	FMinimalViewInfo View;
	View.FOV = 70.0f;
	Canvas->BeginFrame(View);
	Canvas->DrawRect(FLinearColor(0, 0, 0, 0.5f), 10, 20, 100, 50);
	Canvas->DrawText("Hello", FLinearColor::White, 5, 5, nullptr, 2.0f);

	// The first argument asks for the null renderer, so this runs on machines with no display.
	std::unique_ptr<IRenderer> Renderer = FRenderer::Create(true, 640, 360);
	ASSERT_NE(Renderer, nullptr);
	EXPECT_TRUE(Renderer->IsNullRHI());
	// World and canvas are both drawn between BeginFrame and EndFrame, and so land in the same
	// frame data.
	Renderer->BeginFrame();
	Renderer->DrawWorld(World.World.get(), View);
	Renderer->DrawCanvas(*Canvas);
	Renderer->EndFrame();

	// Read before any further frame is drawn, since each frame starts empty.
	const FRenderFrameData& Frame = Renderer->GetFrameData();
	EXPECT_EQ(Renderer->GetFrameCount(), 1u);
	EXPECT_TRUE(Frame.bHasWorld);
	// An assert, because the entries at 0 and 1 are read next. Those reads also rely on the static
	// meshes coming first, in the order they were added.
	ASSERT_EQ(Frame.CountMeshes(EMeshDrawKind::StaticMesh), 2) << "the hidden cone is left out";
	const FMeshDraw& Cube = Frame.Meshes[0];
	EXPECT_EQ(Cube.Shape, EBasicShape::Cube);
	EXPECT_EQ(Cube.MeshName, "Cube");
	EXPECT_TRUE(Cube.Transforms[0].GetLocation().Equals(FVector(500, 0, 0)));
	EXPECT_FLOAT_EQ(Cube.Material.Color.R, 0.8f);
	EXPECT_EQ(Cube.Material.Shading, EMaterialShading::LitOpaque);
	EXPECT_FALSE(Cube.Material.bTranslucent);
	// The sphere was given alpha 0.5. The cube's colour names no alpha and must stay opaque.
	EXPECT_TRUE(Frame.Meshes[1].Material.bTranslucent) << "alpha 0.5";

	// Found by kind, so the check does not depend on where instanced draws stand in the list.
	const FMeshDraw* Instanced = Frame.Meshes.FindByPredicate([](const FMeshDraw& D) { return D.Kind == EMeshDrawKind::InstancedStaticMesh; });
	ASSERT_NE(Instanced, nullptr);
	EXPECT_EQ(Instanced->Shape, EBasicShape::Sphere);
	// Only surviving instances keep a transform; the culled one is just counted, and 2 + 1
	// accounts for all three added.
	EXPECT_EQ(Instanced->Transforms.Num(), 2);
	EXPECT_EQ(Instanced->CulledInstances, 1) << "31000 from the camera, beyond the 30000 cull";
	EXPECT_TRUE(Instanced->Transforms[0].GetScale3D().Equals(FVector(12, 12, 9)));

	// These point into the frame's own mesh list, so they hold only while that list is unchanged.
	TArray<const FMeshDraw*> Sections;
	for (const FMeshDraw& Draw : Frame.Meshes)
	{
		if (Draw.Kind == EMeshDrawKind::ProceduralSection)
		{
			Sections.Add(&Draw);
		}
	}
	ASSERT_EQ(Sections.Num(), 2) << "the hidden section is left out";
	EXPECT_EQ(Sections[0]->ElementIndex, 0);
	EXPECT_FLOAT_EQ(Sections[0]->Material.Color.G, 1.0f) << "no material: the basic one";
	EXPECT_EQ(Sections[1]->Material.Source, GroundMaterial);
	EXPECT_FLOAT_EQ(Sections[1]->Material.Color.G, 0.5f);
	// Six indices, three to a triangle.
	EXPECT_EQ(Sections[1]->NumTriangles, 2);

	ASSERT_EQ(Frame.DirectionalLights.Num(), 1);
	// The light's direction is the way the actor faces, not the way back towards the sun.
	EXPECT_TRUE(Frame.DirectionalLights[0].Direction.Equals(Sun->GetActorRotation().Vector(), 1e-9));
	EXPECT_TRUE(Frame.bHasSkyLight);
	EXPECT_FLOAT_EQ(Frame.SkyColor.G, 0.6f);
	ASSERT_EQ(Frame.PointLights.Num(), 1);
	EXPECT_FLOAT_EQ(Frame.PointLights[0].Intensity, 60.0f);
	EXPECT_TRUE(Frame.PointLights[0].Location.Equals(FVector(300, 100, 200)));

	EXPECT_EQ(Frame.DebugLines.Num(), 1 + 24);
	ASSERT_EQ(Frame.DebugStrings.Num(), 1);
	EXPECT_EQ(Frame.DebugStrings[0].Text, "-42");
	EXPECT_TRUE(Frame.DebugStrings[0].bDrawShadow);

	ASSERT_TRUE(Frame.bHasCanvas);
	// Items keep the order they were drawn in: the rectangle is 0 and the text 1.
	ASSERT_EQ(Frame.CanvasItems.Num(), 2);
	EXPECT_EQ(Frame.CanvasItems[1].Kind, ECanvasItemKind::Text);
	EXPECT_EQ(Frame.CanvasItems[1].Text, "Hello");
	EXPECT_FLOAT_EQ(Frame.View.FOV, 70.0f);

	FRenderImage Image;
	// Both calls must report failure by returning false, so callers need to check the result
	// before using an image.
	EXPECT_FALSE(Renderer->ReadPixels(Image)) << "no pixels without a GPU";
	EXPECT_FALSE(Renderer->SaveScreenshot("NullShot.png"));
}

TEST(NullRendererTest, RenderFrameTakesTheCanvasViewAndStartsEachFrameEmpty)
{
	std::unique_ptr<IRenderer> Renderer = FRenderer::CreateNull(320, 180);
	std::unique_ptr<UCanvas> Canvas(NewObject<UCanvas>());
	Canvas->Init(320, 180);
	FMinimalViewInfo View;
	View.Location = FVector(10, 20, 30);
	View.FOV = 70.0f;
	Canvas->BeginFrame(View);
	Canvas->DrawRect(FLinearColor::White, 0, 0, 5, 5);
	// No view is passed here, so the location checked below can only have come from the canvas's
	// BeginFrame.
	Renderer->RenderFrame(nullptr, Canvas.get());
	EXPECT_EQ(Renderer->GetFrameData().CanvasItems.Num(), 1);
	EXPECT_FALSE(Renderer->GetFrameData().bHasWorld);
	EXPECT_TRUE(Renderer->GetFrameData().View.Location.Equals(FVector(10, 20, 30)));

	// With neither world nor canvas the frame is still counted, but the rectangle from the frame
	// before must be gone.
	Renderer->RenderFrame(nullptr, nullptr);
	EXPECT_EQ(Renderer->GetFrameData().CanvasItems.Num(), 0);
	EXPECT_FALSE(Renderer->GetFrameData().bHasCanvas);
	EXPECT_EQ(Renderer->GetFrameCount(), 2u);
}
