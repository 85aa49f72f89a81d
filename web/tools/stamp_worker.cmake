# Writes the service worker into the site with its version: a hash of every
# file the worker keeps (its own list, `files`, which must name them all,
# sudbinka.wasm and sudbinka.js included), so that any change to any of
# them, the program alone included, makes a new worker and a new cache.
#
#   cmake -DWORKER=<source> -DSITE=<site dir> -P stamp_worker.cmake
file(READ ${WORKER} worker)
string(REGEX MATCH "const files = \\[[^]]*\\];" list "${worker}")
if(NOT list)
  message(FATAL_ERROR "stamp_worker: no list of files in ${WORKER}")
endif()
string(REGEX MATCHALL "\"[^\"]+\"" quoted "${list}")
set(hashes "")
set(count 0)
foreach(q IN LISTS quoted)
  string(REPLACE "\"" "" f "${q}")
  # "./" is the folder's address: index.html, hashed as itself.
  if(f STREQUAL "./")
    continue()
  endif()
  if(NOT EXISTS ${SITE}/${f})
    message(FATAL_ERROR "stamp_worker: the worker keeps ${f}, which the site does not have")
  endif()
  file(SHA256 ${SITE}/${f} h)
  string(APPEND hashes "${f} ${h}\n")
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "stamp_worker: the worker's list of files is empty")
endif()
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 version)
string(REPLACE "const version = \"development\";" "const version = \"${version}\";" stamped "${worker}")
if(stamped STREQUAL worker)
  message(FATAL_ERROR "stamp_worker: no version line in ${WORKER}")
endif()
file(WRITE ${SITE}/service_worker.js "${stamped}")
