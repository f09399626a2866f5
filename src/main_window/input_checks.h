#pragma once

class QWidget;

namespace Ui {
class PageCropTrim;
class PageSubtitle;
class PageWatermark;
} // namespace Ui

namespace vtr {

class MatchLists;
class SideLists;
struct JobTypeRow;
struct RunValues;

// Where the input checks look and where they send the user.
struct InputCheckPlaces {
    QWidget &window; // the parent of the messages
    Ui::PageSubtitle &subtitle;
    Ui::PageCropTrim &cropTrim;
    const Ui::PageWatermark &watermark;
    SideLists &sides;
    const MatchLists &lists;
};

// JobPrecheck in the window: gathers what the checks of the job type look
// at, shows each failed check's message and opens the place where the input
// is given (a picker, a loader, the focus). For the job type that reads the
// keyword lists it reads the prefix and suffix lists into the run values.
// True when the run goes on.
bool runInputChecks(const InputCheckPlaces &places, const JobTypeRow &type, RunValues &run);

} // namespace vtr
