// Windows of the acquisition created at start-up.
#pragma once

#include "ui/acquisition/dlist_form.h"
#include "ui/acquisition/prib_prop_form.h"
#include "ui/acquisition/stirform.h"
#include "ui/acquisition/syom_format.h"
#include "ui/acquisition/syom_read.h"
