# Writes the service worker for one build of the page: its cache is named by a
# hash of every file it keeps, so that each build's files are kept apart.
#   cmake -DSITE=<folder> -DFILES=<file,file,...> -DTEMPLATE=<sw.js> -P service_worker.cmake
string(REPLACE "," ";" FILES "${FILES}")
set(digests "")
foreach(file IN LISTS FILES)
    if(file STREQUAL "./")
        set(file index.html)
    endif()
    file(SHA256 "${SITE}/${file}" digest)
    string(APPEND digests "${file} ${digest}\n")
endforeach()
string(SHA256 build "${digests}")
string(SUBSTRING "${build}" 0 16 PENDLIK_BUILD)
list(JOIN FILES "', '" PENDLIK_SITE_FILES)
set(PENDLIK_SITE_FILES "'${PENDLIK_SITE_FILES}'")
configure_file("${TEMPLATE}" "${SITE}/sw.js" @ONLY)
