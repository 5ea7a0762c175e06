#pragma once

#include "Containers/UnrealString.h"

// The log file a process writes in a folder. Several programs may run from one tree, so each takes the
// first of Brackenmoor.log, Brackenmoor_2.log ... that no other holds (the lock lasts as long as the
// descriptor). What the file held from the run before is kept beside it as
// <name>-backup-<yyyy.mm.dd-hh.mm.ss>.log (the old file's last write, UTC); only the newest few
// backups of the folder are kept.
struct FLogFile
{
	static constexpr int32 MaxNames = 16;
	static constexpr int32 MaxBackups = 5;

	// The open descriptor, positioned for writing, or -1 with the reason in OutError. OutPath is the
	// file's full path.
	static int Open(const FString& Folder, FString& OutPath, FString& OutError);
};
