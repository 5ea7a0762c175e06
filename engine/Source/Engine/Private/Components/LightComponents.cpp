#include "Components/LightComponent.h"

void ULightComponentBase::SetLightColor(FLinearColor NewLightColor, bool bSRGB)
{
	if (bSRGB)
	{
		// The colour is written in sRGB: decode it to linear, as the renderer shades.
		auto Byte = [](float V) { return static_cast<uint8>(FMath::Clamp(FMath::FloorToInt(FMath::Clamp(static_cast<double>(V), 0.0, 1.0) * 255.0 + 0.5), 0, 255)); };
		LightColor = FLinearColor(FColor(Byte(NewLightColor.R), Byte(NewLightColor.G), Byte(NewLightColor.B), 255));
		LightColor.A = NewLightColor.A;
	}
	else
	{
		LightColor = NewLightColor;
	}
}

UPointLightComponent::UPointLightComponent()
{
	Intensity = 5000.0f;
}

UDirectionalLightComponent::UDirectionalLightComponent()
{
	Intensity = 10.0f;
}

USkyLightComponent::USkyLightComponent()
{
	Intensity = 1.0f;
}
