// Tracing inside the value layer. Values are built and printed for every
// field of every record, so a trace whose level the sink does not want must
// cost no more than one comparison: not even its arguments are evaluated.
#ifndef TARNWELL_VALUES_VALUE_TRACE_H
#define TARNWELL_VALUES_VALUE_TRACE_H

#include "tk/trace_log.h"

#define OLE_TRACE(level, ...)                             \
  do {                                                    \
    if (tk_trace_wanted(level)) tk_trace(level, __VA_ARGS__); \
  } while (0)

// Arguments for "%.*s": a text that need not end with a zero byte.
#define OLE_SV(view) static_cast<int>((view).size()), (view).data()

#endif
