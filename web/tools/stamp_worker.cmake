# Writes the service worker into the site with its version: a hash of every
# other file of the page, so that any change to the page makes a new worker
# and a new cache.
#
#   cmake -DWORKER=<source> -DSITE=<site dir> -DFILES=<file,...> -P stamp_worker.cmake
string(REPLACE "," ";" FILES "${FILES}")
set(hashes "")
foreach(f IN LISTS FILES)
  file(SHA256 ${SITE}/${f} h)
  string(APPEND hashes "${f} ${h}\n")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 version)
file(READ ${WORKER} worker)
string(REPLACE "const version = \"development\";" "const version = \"${version}\";" stamped "${worker}")
if(stamped STREQUAL worker)
  message(FATAL_ERROR "stamp_worker: no version line in ${WORKER}")
endif()
file(WRITE ${SITE}/service_worker.js "${stamped}")
