// The class functions of the module: the one list of them. Their
// declarations (class_functions.h), their announcements on load (entry.cpp)
// and the exports of librodo.so (exports.map, which CMake writes from the
// X(...) lines of this file) are all made from it. One name a line.
#pragma once

#define RODO_CLASS_FUNCTIONS(X)                     \
  X(RODO)                                           \
  X(REJESTRCZYNNOSCIPRZETWARZANIADANYCHOSOBOWYCH)   \
  X(REJESTRUPOWAZNIENPRZETWARZANIADANYCHOSOBOWYCH)  \
  X(REJESTRNARUSZENPRZETWARZANIADANYCHOSOBOWYCH)    \
  X(REJESTRZGODPRZETWARZANIADANYCHOSOBOWYCH)        \
  X(REJESTRZADANOSOBKTORYCHDANEDOTYCZA)             \
  X(REJESTRKATEGORIICZYNNOSCIPRZETWARZANIA)         \
  X(EDYCJACZYNNOSCIPRZETWARZANIADANYCHOSOBOWYCH)    \
  X(EDYCJAUPOWAZNIENIAPRZETWARZANIADANYCHOSOBOWYCH) \
  X(EDYCJANARUSZENIAPRZETWARZANIADANYCHOSOBOWYCH)   \
  X(EDYCJAZGODYPRZETWARZANIADANYCHOSOBOWYCH)        \
  X(EDYCJAZADANIAOSOBYKTOREJDANEDOTYCZA)            \
  X(EDYCJAKATEGORIICZYNNOSCIPRZETWARZANIA)          \
  X(EDYCJAZGODY)                                    \
  X(POLEZGODY)                                      \
  X(EDYCJAZRODLA)                                   \
  X(POLEZRODLA)
