# What the system offers the terminal device, looked for rather than assumed,
# so that the program builds on macOS and FreeBSD as well as Linux. Each
# check sets a SUDBINKA_HAVE_* variable, 1 or 0, which src/terminal passes to
# the code that needs it:
#
#   SUDBINKA_HAVE_EPOLL       epoll with epoll_pwait2 (Linux 5.11, glibc 2.35)
#   SUDBINKA_HAVE_KQUEUE      kqueue that watches terminals (FreeBSD and the
#                             other BSDs; macOS's kqueue does not, so not there)
#   SUDBINKA_HAVE_PPOLL       ppoll (Linux, FreeBSD); where it is missing the
#                             device waits in pselect
#   SUDBINKA_HAVE_TIMERSLACK  prctl(PR_SET_TIMERSLACK) (Linux)
#   SUDBINKA_HAVE_PIPE2       pipe2 (Linux, FreeBSD; not macOS)
#
# SUDBINKA_PORTABLE=ON sets them all to 0, so a Linux build takes the way a
# system without any of them takes: the code macOS builds, tested on Linux.
# The checks are cached, so each folder that needs the variables includes
# this file.
include(CheckCXXSymbolExists)

option(SUDBINKA_PORTABLE
       "Use none of the facilities only some systems have (epoll, kqueue, ppoll, prctl, pipe2)"
       OFF)

function(_sudbinka_system_check variable symbol headers)
  if(SUDBINKA_PORTABLE)
    set(${variable} 0 PARENT_SCOPE)
    return()
  endif()
  check_cxx_symbol_exists(${symbol} "${headers}" ${variable}_FOUND)
  if(${variable}_FOUND)
    set(${variable} 1 PARENT_SCOPE)
  else()
    set(${variable} 0 PARENT_SCOPE)
  endif()
endfunction()

_sudbinka_system_check(SUDBINKA_HAVE_EPOLL epoll_pwait2 "sys/epoll.h")
if(APPLE)
  # macOS's kqueue and poll both refuse terminal devices; its select takes them.
  set(SUDBINKA_HAVE_KQUEUE 0)
else()
  _sudbinka_system_check(SUDBINKA_HAVE_KQUEUE kqueue "sys/types.h;sys/event.h;sys/time.h")
endif()
_sudbinka_system_check(SUDBINKA_HAVE_PPOLL ppoll "poll.h")
_sudbinka_system_check(SUDBINKA_HAVE_TIMERSLACK PR_SET_TIMERSLACK "sys/prctl.h")
_sudbinka_system_check(SUDBINKA_HAVE_PIPE2 pipe2 "fcntl.h;unistd.h")

if(SUDBINKA_HAVE_EPOLL)
  set(wait_way "epoll")
elseif(SUDBINKA_HAVE_KQUEUE)
  set(wait_way "kqueue")
elseif(SUDBINKA_HAVE_PPOLL)
  set(wait_way "ppoll")
else()
  set(wait_way "pselect")
endif()
get_property(told GLOBAL PROPERTY sudbinka_system_checks_told)
if(NOT told)
  set_property(GLOBAL PROPERTY sudbinka_system_checks_told TRUE)
  message(STATUS "Terminal device waits in ${wait_way}; timer slack: "
                 "${SUDBINKA_HAVE_TIMERSLACK}; pipe2: ${SUDBINKA_HAVE_PIPE2}")
  if(SUDBINKA_PORTABLE)
    message(STATUS "SUDBINKA_PORTABLE: every fallback of the systems without them")
  endif()
endif()
