# Run by the build: installs the program into DIST/moonbarr-VERSION-win64, packs that
# folder into a zip beside it, and makes the installer from it with makensis.
#   cmake -DBUILD=... -DDIST=... -DVERSION=... -DICON=... -DMAKENSIS=... -DINSTALLER=...
#         -P package.cmake
cmake_minimum_required(VERSION 3.25)

set(name moonbarr-${VERSION}-win64)
set(folder ${DIST}/${name})
file(REMOVE_RECURSE ${DIST})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${folder} --strip
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${DIST}/${name}.zip --format=zip ${name}
                WORKING_DIRECTORY ${DIST} COMMAND_ERROR_IS_FATAL ANY)

# The installer copies each file and its uninstaller removes each, and nothing else.
file(GLOB_RECURSE files RELATIVE ${folder} ${folder}/*)
list(SORT files)
set(install "")
set(uninstall "")
set(folders "")
foreach(file IN LISTS files)
  get_filename_component(sub ${file} DIRECTORY)
  string(REPLACE "/" "\\" sub "${sub}")
  string(REPLACE "/" "\\" windows "${file}")
  if(sub)
    string(APPEND install "  SetOutPath \"$INSTDIR\\${sub}\"\n")
  else()
    string(APPEND install "  SetOutPath \"$INSTDIR\"\n")
  endif()
  string(APPEND install "  File \"${folder}/${file}\"\n")
  string(APPEND uninstall "  Delete \"$INSTDIR\\${windows}\"\n")
  if(sub AND NOT sub IN_LIST folders)
    list(APPEND folders ${sub})
  endif()
endforeach()
foreach(sub IN LISTS folders)
  string(APPEND uninstall "  RMDir \"$INSTDIR\\${sub}\"\n")
endforeach()
file(WRITE ${DIST}/install_files.nsh "${install}")
file(WRITE ${DIST}/uninstall_files.nsh "${uninstall}")

execute_process(COMMAND ${MAKENSIS} -V2 -NOCD -DVERSION=${VERSION} -DFOLDER=${folder}
                        -DLISTS=${DIST} -DICON=${ICON} -DOUTFILE=${DIST}/moonbarr-${VERSION}-setup.exe
                        ${INSTALLER}
                RESULT_VARIABLE made OUTPUT_VARIABLE said ERROR_VARIABLE said)
file(REMOVE ${DIST}/install_files.nsh ${DIST}/uninstall_files.nsh)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "makensis could not make the installer:\n${said}")
endif()
