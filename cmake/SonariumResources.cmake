# sonarium_copy_resources (target)
# Places the program's resources beside the target's executable, in the folder "Resources" where the
# program looks for them: Resources/Localize/strings.trans. The target relinks when the table
# changes, so the copy beside it is never older than the source.
function(sonarium_copy_resources target)
    get_filename_component(table ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../resources/Localize/strings.trans ABSOLUTE)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${table})
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${target}>/Resources/Localize
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${table} $<TARGET_FILE_DIR:${target}>/Resources/Localize/strings.trans
        VERBATIM)
endfunction()
