# cmake -DPELLORY=path/to/pellory -DOUTPUT=FILE -P WriteCompletion.cmake
# Writes the bash completion script that the built pellory makes from every program's command tree.
# A sanitizer build's leak report at exit would fail the step; the programs are only asked for their
# commands here.
set(ENV{ASAN_OPTIONS} "detect_leaks=0")
get_filename_component(folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
execute_process(COMMAND ${PELLORY} --completion bash OUTPUT_FILE ${OUTPUT}.new RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${OUTPUT}.new)
  message(FATAL_ERROR "pellory --completion bash failed: ${failed}")
endif()
file(RENAME ${OUTPUT}.new ${OUTPUT})
