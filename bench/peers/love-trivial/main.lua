-- Twelve sprites and a line of Chinese text, and "FIRST_FRAME <unix ms>" on standard output
-- once the first frame is presented, as the game prints it.
--
--   love bench/peers/love-trivial FONT_FILE
--
-- FONT_FILE is a font with Chinese glyphs (the script passes the one fontconfig picks, the
-- game's own). The engine's own font has none.
local socket = require("socket")

local egg, font
local line = "蛋蛋合成：十二只蛋和一行中文"

local function eggPicture(size)
    local data = love.image.newImageData(size, size)
    local c = (size - 1) / 2
    data:mapPixel(function(x, y)
        local dx, dy = (x - c) / (c * 0.78), (y - c * 1.05) / c
        if dy < 0 then dy = dy * 0.85 end
        local d = dx * dx + dy * dy
        if d > 1 then return 0, 0, 0, 0 end
        local shade = 1 - 0.35 * d
        return 1.0 * shade, 0.86 * shade, 0.55 * shade, 1
    end)
    return love.graphics.newImage(data)
end

function love.load(args)
    egg = eggPicture(160)
    local file = assert(io.open(assert(args[1], "usage: love love-trivial FONT_FILE"), "rb"))
    local bytes = file:read("*a")
    file:close()
    font = love.graphics.newFont(love.filesystem.newFileData(bytes, "cjk.ttc"), 40)
    love.graphics.setBackgroundColor(0.36, 0.72, 0.95)
end

function love.draw()
    for i = 0, 11 do
        love.graphics.draw(egg, 60 + (i % 3) * 220, 160 + math.floor(i / 3) * 220)
    end
    love.graphics.setFont(font)
    love.graphics.print(line, 60, 1080)
end

-- The engine's usual loop, with the mark after the first present.
function love.run()
    love.load(love.arg.parseGameArguments(arg), arg)
    love.timer.step()
    local marked = false
    return function()
        love.event.pump()
        for name, a, b, c, d, e, f in love.event.poll() do
            if name == "quit" and not (love.quit and love.quit()) then return a or 0 end
            love.handlers[name](a, b, c, d, e, f)
        end
        local dt = love.timer.step()
        if love.update then love.update(dt) end
        if love.graphics.isActive() then
            love.graphics.origin()
            love.graphics.clear(love.graphics.getBackgroundColor())
            love.draw()
            love.graphics.present()
            if not marked then
                marked = true
                io.write(string.format("FIRST_FRAME %d\n", math.floor(socket.gettime() * 1000)))
                io.flush()
            end
        end
        love.timer.sleep(0.001)
    end
end
