# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) on the files staged for the Debian
# package, before it is packed: what Debian's policy asks of a package's
# documents. The manual pages compressed, and in /usr/share/doc/<package>/ the
# copyright (machine-readable) and the changelog, compressed. gzip -n keeps
# no name or time, so two builds give the same bytes.
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
if(NOT EXISTS "${staged}/usr")
  file(GLOB staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
endif()
set(doc "${staged}/usr/share/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${doc}")
file(COPY_FILE "${CPACK_UPGRADE_SOURCE_DIR}/packaging/debian/copyright" "${doc}/copyright")
file(COPY_FILE "${CPACK_UPGRADE_SOURCE_DIR}/packaging/debian/changelog" "${doc}/changelog.Debian")
file(GLOB pages "${staged}/usr/share/man/man1/*.1")
foreach(file IN LISTS pages ITEMS "${doc}/changelog.Debian")
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endforeach()

# The changelog's top entry names this very version.
file(STRINGS "${CPACK_UPGRADE_SOURCE_DIR}/packaging/debian/changelog" top LIMIT_COUNT 1)
set(version "${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
if(NOT top MATCHES "^${CPACK_PACKAGE_NAME} \\(${version}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog: its top entry is not for ${version}: ${top}")
endif()
