#pragma once
// What the alert tracker is shown of a concentrator: its readings as the live window shows
// them, and while PC-side recording is on, the state of its PC-side data files.
//
// No Qt here: part of orvexcore. Threads: any thread (the readings are copied under their
// lock; the files are only looked at).

#include "ui/AlertTexts.h"
#include "ui/AlertTracker.h"

#include <string>

class CConcentrator;
class IRecordingContext;

ConcentratorLook LookAtConcentrator(const CConcentrator& concentrator,
                                    const IRecordingContext& context);
ConcentratorNames NamesOfConcentrator(const CConcentrator& concentrator);
// The size and modification time of the file at strPath, symbolic links followed.
FileStamp StampOfFile(const std::string& strPath);
