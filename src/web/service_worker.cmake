# Writes the service worker for one build of the page: each file it keeps with
# its length and SHA-256 digest, which the worker checks before it takes the
# build, and its cache named by a hash of them all, so that each build's files
# are kept apart.
#   cmake -DSITE=<folder> -DFILES=<file,file,...> -DTEMPLATE=<sw.js> -P service_worker.cmake
string(REPLACE "," ";" FILES "${FILES}")
set(digests "")
set(entries "")
foreach(url IN LISTS FILES)
    set(file "${url}")
    if(file STREQUAL "./")
        set(file index.html)
    endif()
    file(SHA256 "${SITE}/${file}" digest)
    file(SIZE "${SITE}/${file}" size)
    string(APPEND digests "${file} ${digest}\n")
    list(APPEND entries "    {url: '${url}', size: ${size}, sha256: '${digest}'},")
endforeach()
string(SHA256 build "${digests}")
string(SUBSTRING "${build}" 0 16 PENDLIK_BUILD)
list(JOIN entries "\n" PENDLIK_SITE_FILES)
configure_file("${TEMPLATE}" "${SITE}/sw.js" @ONLY)
