#pragma once

#include "Collision/PhysicsScene.h"
#include "Components/SceneComponent.h"

class FPhysicsScene;
class UMaterialInterface;
class UMaterialInstanceDynamic;

// A component with geometry: collision (a body in the world's collision scene while registered) and
// the render-side data the renderer reads (materials, shadow and visibility flags).
class UPrimitiveComponent : public USceneComponent
{
	GENERATED_BODY(UPrimitiveComponent, USceneComponent)

public:
	UPrimitiveComponent();
	~UPrimitiveComponent() override;

	// Collision settings. A profile sets whether collision is on, the object type and every response.
	void SetCollisionProfileName(FName InCollisionProfileName, bool bUpdateOverlaps = true);
	FName GetCollisionProfileName() const { return CollisionProfileName; }
	void SetCollisionEnabled(ECollisionEnabled::Type NewType);
	// What the collision scene uses: off whenever the owner's collision is off.
	ECollisionEnabled::Type GetCollisionEnabled() const;
	ECollisionEnabled::Type GetOwnCollisionEnabled() const { return CollisionEnabled; }
	bool IsCollisionEnabled() const { return GetCollisionEnabled() != ECollisionEnabled::NoCollision; }
	bool IsQueryCollisionEnabled() const { return CollisionEnabledHasQuery(GetCollisionEnabled()); }
	void SetCollisionObjectType(ECollisionChannel Channel);
	ECollisionChannel GetCollisionObjectType() const { return ObjectType; }
	void SetCollisionResponseToChannel(ECollisionChannel Channel, ECollisionResponse NewResponse);
	void SetCollisionResponseToAllChannels(ECollisionResponse NewResponse);
	void SetCollisionResponseToChannels(const FCollisionResponseContainer& NewResponses);
	ECollisionResponse GetCollisionResponseToChannel(ECollisionChannel Channel) const { return Responses.GetResponse(Channel); }
	const FCollisionResponseContainer& GetCollisionResponseToChannels() const { return Responses; }
	void SetGenerateOverlapEvents(bool bInGenerateOverlapEvents) { bGenerateOverlapEvents = bInGenerateOverlapEvents; }
	bool GetGenerateOverlapEvents() const { return bGenerateOverlapEvents; }
	void SetCanEverAffectNavigation(bool bRelevant) { bCanEverAffectNavigation = bRelevant; }

	// Render-side data.
	void SetCastShadow(bool bNewCastShadow) { CastShadow = bNewCastShadow; }
	bool CastShadow = true;
	virtual int32 GetNumMaterials() const { return Materials.Num(); }
	virtual UMaterialInterface* GetMaterial(int32 ElementIndex) const;
	virtual void SetMaterial(int32 ElementIndex, UMaterialInterface* Material);
	// A dynamic instance of the element's material (or of Parent), set on the element and returned.
	UMaterialInstanceDynamic* CreateDynamicMaterialInstance(int32 ElementIndex, UMaterialInterface* SourceMaterial = nullptr, FName OptionalName = NAME_None);
	UMaterialInstanceDynamic* CreateAndSetMaterialInstanceDynamic(int32 ElementIndex) { return CreateDynamicMaterialInstance(ElementIndex); }

	// Collision scene side.
	FPhysicsScene* GetPhysicsScene() const;
	FPhysicsBodyId GetBodyId() const { return BodyId; }
	bool HasBody() const { return BodyId != INDEX_NONE; }
	// Rebuilds the body after the shape changed.
	void RecreatePhysicsState();
	// Pushes the collision settings (with the owner's collision switch) to the body.
	void UpdateBodyCollision();

protected:
	// The shape of the body, in the component's unscaled space; false for a component without collision
	// geometry. The transform given to the scene is the component's world transform.
	virtual bool GetBodyShape(FBodyShape& OutShape) const { return false; }
	// After the body was made (meshes push their triangles, instanced components their instances).
	virtual void OnBodyCreated() {}
	virtual bool IsInstancedBody() const { return false; }
	virtual FTransform GetBodyTransform() const { return ComponentToWorld; }

	void OnRegister() override;
	void OnUnregister() override;
	void OnUpdateTransform(ETeleportType Teleport) override;
	bool SweepMove(const FVector& Start, const FVector& Delta, const FQuat& Rotation, FVector& OutAllowedDelta, FHitResult* OutHit) override;

	void CreatePhysicsState();
	void DestroyPhysicsState();

	FName CollisionProfileName;
	ECollisionEnabled::Type CollisionEnabled = ECollisionEnabled::QueryAndPhysics;
	ECollisionChannel ObjectType = ECC_WorldStatic;
	FCollisionResponseContainer Responses;
	bool bGenerateOverlapEvents = true;
	bool bCanEverAffectNavigation = true;
	TArray<UMaterialInterface*> Materials;
	FPhysicsBodyId BodyId = INDEX_NONE;
	// The scene the body lives in (the world's, while registered).
	FPhysicsScene* BodyScene = nullptr;
};
