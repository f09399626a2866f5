#include "job_runner/job_types.h"
