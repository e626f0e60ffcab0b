#pragma once
// The temporary folders of the simulated controllers that lumvara-pendant starts. Each records
// the pendant process that owns it; a folder whose owner is gone (killed, crashed) is left over
// and removed by the next start. A folder without a readable record is never removed: it may
// be one that another instance is making right now.

#include <QString>

// Writes this process as the owner of `folder`; false when it cannot.
bool recordOwner(const QString& folder);

// Removes the left-over folders in `tempDir`; the number removed.
int removeStaleFolders(const QString& tempDir);
