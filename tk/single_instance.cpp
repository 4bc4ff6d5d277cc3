#include "tk/single_instance.h"

#include "tk/exceptions.h"

namespace tk_singl_detail {

void fail(int line) { throw tk_mail_assertion("tk_singl", line); }

}  // namespace tk_singl_detail
