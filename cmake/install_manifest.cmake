# `make install`, after CMake's install rules: writes the manifest that `make uninstall` goes by.
# CMake's own list (install_manifest.txt) names the files under the prefix without DESTDIR, so it
# cannot tell a staged install from a real one. The manifest names every file where it went,
# DESTDIR included, with the SHA-256 of what was put there, in the form `sha256sum -c` reads:
#   <sha-256>  <absolute path>
# It describes the last install from this build only.
#   DESTDIR=... cmake -DINSTALLED=build/install_manifest.txt -DMANIFEST=build/installed.sha256 \
#     -P cmake/install_manifest.cmake
foreach(variable INSTALLED MANIFEST)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "install manifest: ${variable} is not set")
  endif()
endforeach()
file(STRINGS "${INSTALLED}" installed)
set(manifest "")
foreach(listed IN LISTS installed)
  # A relative DESTDIR counts from where the install ran, which is where this runs.
  set(path "$ENV{DESTDIR}${listed}")
  cmake_path(ABSOLUTE_PATH path NORMALIZE)
  if(NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
    message(FATAL_ERROR "install manifest: ${path} was listed as installed but is not there")
  endif()
  file(SHA256 "${path}" checksum)
  string(APPEND manifest "${checksum}  ${path}\n")
endforeach()
file(WRITE "${MANIFEST}" "${manifest}")
