#pragma once

#include "Components/PrimitiveComponent.h"

// A simple collision shape; invisible in game unless told otherwise.
class UShapeComponent : public UPrimitiveComponent
{
	GENERATED_BODY(UShapeComponent, UPrimitiveComponent)

public:
	UShapeComponent();

	FColor ShapeColor = FColor(223, 149, 157, 255);
	float LineThickness = 0.0f;

protected:
	// Call after a size change.
	void OnShapeChanged();
};
