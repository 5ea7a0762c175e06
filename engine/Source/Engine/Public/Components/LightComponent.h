#pragma once

#include "Components/SceneComponent.h"

enum class ELightUnits : uint8
{
	Unitless,
	Candelas,
	Lumens,
};

// Light as data: what the renderer reads.
class ULightComponentBase : public USceneComponent
{
	GENERATED_BODY(ULightComponentBase, USceneComponent)

public:
	float Intensity = 1.0f;
	// Linear colour.
	FLinearColor LightColor = FLinearColor::White;
	bool CastShadows = true;

	void SetIntensity(float NewIntensity) { Intensity = NewIntensity; }
	void SetCastShadows(bool bNewValue) { CastShadows = bNewValue; }
	// With bSRGB the colour is read as sRGB and turned linear.
	void SetLightColor(FLinearColor NewLightColor, bool bSRGB = true);
	FLinearColor GetLightColor() const { return LightColor; }
};

class ULightComponent : public ULightComponentBase
{
	GENERATED_BODY(ULightComponent, ULightComponentBase)
};

class UPointLightComponent : public ULightComponent
{
	GENERATED_BODY(UPointLightComponent, ULightComponent)

public:
	UPointLightComponent();
	float AttenuationRadius = 1000.0f;
	ELightUnits IntensityUnits = ELightUnits::Unitless;
	void SetAttenuationRadius(float NewRadius) { AttenuationRadius = NewRadius; }
	void SetIntensityUnits(ELightUnits NewUnits) { IntensityUnits = NewUnits; }
};

// The sun: parallel light along the component's forward vector.
class UDirectionalLightComponent : public ULightComponent
{
	GENERATED_BODY(UDirectionalLightComponent, ULightComponent)

public:
	UDirectionalLightComponent();
};

// Ambient light from the sky.
class USkyLightComponent : public ULightComponentBase
{
	GENERATED_BODY(USkyLightComponent, ULightComponentBase)

public:
	USkyLightComponent();
	FLinearColor LowerHemisphereColor = FLinearColor::Black;
};
