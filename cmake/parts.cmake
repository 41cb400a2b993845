# The game's parts, each with its own sources, shared by the native build and the page's.
# A part sees only the parts below it: spindle_allow gives a target an include root that
# holds links to the folders it may include, so that an include pointing up fails to build.
#
#   platform      engine core and service interfaces
#   rules         the board's rules (game/rules): pure
#   play          the game being played and the level file (game/play, game/levels): pure
#   game          what shows the game and drives it (game/view, game/control)
#   scene         the game scene built in code
#   render        the renderer (render/): reads the scene graph, never the game
#   hosts         every host (hosts/): may use all of the above

set(SPINDLE_PLATFORM_SOURCES
    platform/components.cpp platform/coroutine.cpp platform/engine.cpp platform/fake_ads.cpp
    platform/house_ads.cpp platform/json.cpp platform/log.cpp platform/services.cpp)

set(SPINDLE_RULES_SOURCES
    game/rules/agenda.cpp game/rules/board.cpp game/rules/cascade.cpp game/rules/checks.cpp
    game/rules/clearing.cpp game/rules/deal.cpp game/rules/grid.cpp game/rules/level.cpp
    game/rules/lines.cpp game/rules/match.cpp game/rules/moves.cpp game/rules/reshuffle.cpp
    game/rules/specials.cpp game/rules/swap.cpp game/rules/tags.cpp game/rules/text.cpp
    game/rules/turn.cpp)

set(SPINDLE_PLAY_SOURCES game/play/bot.cpp game/play/play_state.cpp game/play/progress.cpp game/levels/level_check.cpp)

set(SPINDLE_GAME_SOURCES
    game/view/board_view.cpp game/view/camera_orbit.cpp game/view/first_level_guide.cpp
    game/view/floating_text.cpp game/view/hud.cpp game/view/interstitial.cpp game/view/level_cards.cpp game/view/level_select.cpp
    game/view/move_hint.cpp game/view/pause_menu.cpp game/view/play_cues.cpp game/view/records_screen.cpp game/view/screens.cpp
    game/view/sphere_pulse.cpp game/view/switch_scenes.cpp game/view/touch_feedback.cpp
    game/control/board_controller.cpp game/control/debug_keys.cpp)

set(SPINDLE_SCENE_SOURCES scene/assets.cpp scene/game_scene.cpp scene/scene_values.cpp scene/window_layout.cpp)

set(SPINDLE_RENDER_CORE_SOURCES render/mesh_builder.cpp render/font_atlas.cpp render/draw_list.cpp render/stb_impl.cpp)
# The atlas from and to a file: left out of the page, which has no disk.
set(SPINDLE_RENDER_CORE_FILES_SOURCES render/font_atlas_files.cpp)
set(SPINDLE_RENDER_GL_SOURCES render/renderer.cpp)
set(SPINDLE_RENDER_FILES_SOURCES render/renderer_files.cpp)

# Host pieces every host shares; the file-backed ones are left out of the page.
set(SPINDLE_HOST_COMMON_SOURCES hosts/common/game_runner.cpp hosts/common/pointer_mapper.cpp
                                hosts/common/settings_text.cpp)
set(SPINDLE_HOST_FILES_SOURCES hosts/common/file_resources.cpp hosts/common/file_settings_store.cpp
                               hosts/common/file_text.cpp)

# The headless host: the driver and what the tests, tools and the page's game run on.
set(SPINDLE_HEADLESS_SOURCES
    hosts/headless/driver.cpp hosts/headless/driver_fixtures.cpp hosts/headless/driver_state.cpp
    hosts/headless/headless_game.cpp)
set(SPINDLE_HEADLESS_FILES_SOURCES hosts/headless/file_services.cpp)
# The level tools: the bots, many plays of the levels, the soak, the page of the levels' figures.
set(SPINDLE_HEADLESS_TOOL_SOURCES hosts/headless/bot.cpp hosts/headless/simulate.cpp hosts/headless/soak.cpp
                                  hosts/headless/levels_page.cpp)

# The folders each part may include (besides the standard library and the third-party headers).
set(SPINDLE_PLATFORM_SEES platform)
set(SPINDLE_RULES_SEES ${SPINDLE_PLATFORM_SEES} game/rules)
set(SPINDLE_PLAY_SEES ${SPINDLE_RULES_SEES} game/play game/levels)
set(SPINDLE_GAME_SEES ${SPINDLE_PLAY_SEES} game/view game/control)
set(SPINDLE_SCENE_SEES ${SPINDLE_GAME_SEES} scene)
set(SPINDLE_RENDER_SEES ${SPINDLE_PLATFORM_SEES} render)

# spindle_allow(TARGET ROOT_NAME FOLDER...): TARGET and whatever uses it include from a root of
# links to these folders of the source tree, and from nowhere else in it.
function(spindle_allow target name)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${name})
  foreach(dir ${ARGN})
    get_filename_component(parent ${root}/${dir} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT EXISTS ${root}/${dir})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir} ${root}/${dir} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# The sources of a part, as paths from the source tree's root.
function(spindle_sources out)
  set(paths "")
  foreach(src ${ARGN})
    list(APPEND paths ${SPINDLE_ROOT_DIR}/${src})
  endforeach()
  set(${out} ${paths} PARENT_SCOPE)
endfunction()
