#include "Pictures.h"

#include <QtGlobal>

// The resources sit in a static library, and the linker keeps an archive member
// only when something refers to it. This call is that reference: without it the
// compiled pictures would be left out of the program and every icon would be blank.
void initPictures()
{
    Q_INIT_RESOURCE(pictures);
}
