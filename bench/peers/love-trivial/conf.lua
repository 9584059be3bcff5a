-- The trivial scene the game's start is measured against (bench/measure_startup.sh): the
-- engine's defaults, in the game's 720 x 1280 window.
function love.conf(t)
    t.window.title = "trivial"
    t.window.width = 720
    t.window.height = 1280
end
