# cmake -DGIT=<git> -DSOURCE=<checkout> -DROCKSPEC=<its rockspec> -DROCK=<folder>
#       -DPACKED=<source rock> -DVERSION=... -DPYTHON=... -DARCHIVE=<release_archive.py>
#       -P rock_source.cmake
# The source rock: the checkout's files (tracked or not, none that .gitignore excludes; of sources
# that are no git checkout, every file outside build/) as
# ROCK/source/tovrel-VERSION.tar.gz, the archive the rockspec names, and the rockspec beside it,
# zipped by release_archive.py; PACKED is replaced only when its bytes change.
cmake_minimum_required(VERSION 3.25)
set(dir ${ROCK}/source)
file(MAKE_DIRECTORY ${dir})
set(listing ${ROCK}/source-files.txt)
if(GIT AND EXISTS ${SOURCE}/.git)
  execute_process(COMMAND ${GIT} -C ${SOURCE} ls-files --cached --others --exclude-standard
                  OUTPUT_FILE ${listing} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "git ls-files failed in ${SOURCE}")
  endif()
else()
  # Sources that are no git checkout (an unpacked archive): every file but the build tree's.
  file(GLOB_RECURSE files RELATIVE ${SOURCE} ${SOURCE}/*)
  list(FILTER files EXCLUDE REGEX "^(build/|\\.git$|\\.git/)")
  list(JOIN files "\n" files)
  file(WRITE ${listing} "${files}\n")
endif()
set(tarball tovrel-${VERSION}.tar.gz)
get_filename_component(rockspec ${ROCKSPEC} NAME)
file(COPY_FILE ${ROCKSPEC} ${dir}/${rockspec})
execute_process(COMMAND ${PYTHON} -B ${ARCHIVE} tar ${dir}/${tarball} tovrel-${VERSION} ${SOURCE}
                        ${listing} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "archiving the checkout failed")
endif()
execute_process(COMMAND ${PYTHON} -B ${ARCHIVE} zip ${PACKED}.new ${dir} ${rockspec} ${tarball}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "zipping the source rock failed")
endif()
file(COPY_FILE ${PACKED}.new ${PACKED} ONLY_IF_DIFFERENT)
file(REMOVE ${PACKED}.new)
