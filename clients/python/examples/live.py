import asyncio

from quorvel import Caption, Changes, Restart, Transcript, observe


async def main():
    meeting = observe("Meet - abc-defg-hij", "abc-defg-hij", "live")
    transcript, changes = Transcript(), Changes()
    async for event in meeting:
        if isinstance(event, Restart):
            transcript.restarted()  # a new helper says again what is on screen
        if isinstance(event, Caption) and transcript.add(event) != "same":
            print(transcript.turns[-1])
        change = changes.of(event)  # the speaker, the mute state and the frame, when they change
        if change:
            print(change)
    print((await meeting.ended).reason)


asyncio.run(main())
