/*
 * Only logs an error and returns exit code 1.
 */
#include "RpgMakeAssetsCommandlet.h"

#include "Quenmire.h"

int32 URpgMakeAssetsCommandlet::Main(const FString& Params)
{
	UE_LOG(LogQuenmire, Error, "RpgMakeAssets only runs in the editor (UnrealEditor-Cmd.exe)");
	return 1;
}
