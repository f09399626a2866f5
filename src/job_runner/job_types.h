#pragma once

namespace vtr {

// Position in the job-type list, and the page of the option tabs that belongs to it.
enum class JobType {
    Split = 0,
    FakeMtv = 1,
    Merge = 2,
    CropTrim = 3,
    Watermark = 4,
    SubtitleBurn = 5,
    Convert = 6,
    AdInsert = 7,
};

} // namespace vtr
