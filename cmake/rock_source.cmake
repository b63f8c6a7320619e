# cmake -DGIT=<git> -DSOURCE=<checkout> -DROCKSPEC=<its rockspec> -DROCK=<folder>
#       -DPACKED=<source rock> -DVERSION=... -DPYTHON=... -DARCHIVE=<release_archive.py>
#       -P rock_source.cmake
# The source rock: the checkout's files (tracked or not, none that .gitignore excludes) as
# ROCK/source/tovrel-VERSION.tar.gz, the archive the rockspec names, and the rockspec beside it,
# zipped by release_archive.py; PACKED is replaced only when its bytes change.
cmake_minimum_required(VERSION 3.25)
if(NOT GIT OR NOT EXISTS ${SOURCE}/.git)
  message(FATAL_ERROR "the source rock lists the checkout's files with git: ${SOURCE} is no git "
                      "checkout, or git is missing")
endif()
set(dir ${ROCK}/source)
file(MAKE_DIRECTORY ${dir})
execute_process(COMMAND ${GIT} -C ${SOURCE} ls-files --cached --others --exclude-standard
                OUTPUT_FILE ${ROCK}/source-files.txt RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "git ls-files failed in ${SOURCE}")
endif()
set(tarball tovrel-${VERSION}.tar.gz)
get_filename_component(rockspec ${ROCKSPEC} NAME)
file(COPY_FILE ${ROCKSPEC} ${dir}/${rockspec})
execute_process(COMMAND ${PYTHON} -B ${ARCHIVE} tar ${dir}/${tarball} tovrel-${VERSION} ${SOURCE}
                        ${ROCK}/source-files.txt RESULT_VARIABLE rc)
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
