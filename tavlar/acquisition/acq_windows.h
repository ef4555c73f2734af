// Windows of the acquisition created at start-up.
#pragma once

#include "acquisition/dlist_form.h"
#include "acquisition/prib_prop_form.h"
#include "acquisition/stirform.h"
#include "acquisition/syom_format.h"
#include "acquisition/syom_read.h"
